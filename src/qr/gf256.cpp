/*
 * Builds exp and log tables for GF(256) from a reduction polynomial, and does polynomial
 * arithmetic over that field with Reed–Solomon encoding on top. GfPolynomial keeps its
 * coefficients highest degree first, with leading zeros stripped. It holds a pointer to its field
 * and refuses to mix polynomials of different fields. ReedSolomonEncoder caches generator
 * polynomials by degree and grows the cache on demand. Encode divides the shifted data polynomial
 * by the generator and writes the remainder into the block as check bytes.
 */
#include "qr/gf256.h"

#include <algorithm>
#include <string>

#include "qr/qr_error.h"

namespace lanxi {

// exp_ holds successive powers of 2. Doubling is a left shift, and a result that reaches bit 8 is
// reduced by XOR with the primitive, which includes that bit; the first powers are 1, 2, 4.
GaloisField::GaloisField(int primitive) : primitive_(primitive) {
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    exp_[i] = static_cast<uint8_t>(x);
    x <<= 1;
    if (x >= 0x100) x ^= primitive;
  }
  // The second copy lets callers index exp_ with the sum of two logs (up to 508) without reducing
  // modulo 255.
  for (int i = 255; i < 512; ++i) exp_[i] = exp_[i - 255];
  // Zero has no logarithm, so log_[0] is only a placeholder; callers must test for zero first, as
  // Divide does.
  log_[0] = 0;
  for (int i = 0; i < 255; ++i) log_[exp_[i]] = i;
}

// Built once on first call and shared by every caller.
const GaloisField& QrField() {
  static const GaloisField field(0x11D);
  return field;
}

namespace {

// Always leaves at least one coefficient, so zero has the single form {0}: {0, 0, 3} becomes {3},
// {0, 0} becomes {0}, and an empty vector becomes {0}.
std::vector<uint8_t> StripLeadingZeros(std::vector<uint8_t> c) {
  if (c.empty()) return {0};
  size_t first = 0;
  while (first + 1 < c.size() && c[first] == 0) ++first;
  if (first > 0) c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(first));
  return c;
}

}  // namespace

GfPolynomial::GfPolynomial(const GaloisField& field, std::vector<uint8_t> coefficients)
    : field_(&field), coefficients_(StripLeadingZeros(std::move(coefficients))) {}

// Addition and subtraction are both XOR in GF(256). Coefficients align at the constant term: {1,
// 2, 3} plus {4, 5} gives {1, 2 ^ 4, 3 ^ 5} = {1, 6, 6}.
GfPolynomial GfPolynomial::AddOrSubtract(const GfPolynomial& other) const {
  if (field_ != other.field_) RaiseQrError("多项式类", "加或减", "GF256信息不相同");
  if (IsZero()) return other;
  if (other.IsZero()) return *this;
  const auto& a = coefficients_;
  const auto& b = other.coefficients_;
  const auto& longer = a.size() >= b.size() ? a : b;
  const auto& shorter = a.size() >= b.size() ? b : a;
  std::vector<uint8_t> sum(longer);
  const size_t offset = longer.size() - shorter.size();
  for (size_t i = 0; i < shorter.size(); ++i) sum[offset + i] ^= shorter[i];
  return GfPolynomial(*field_, std::move(sum));
}

// Schoolbook product: each pair of terms adds by XOR into the degree i + j slot, so the result has
// a.size() + b.size() - 1 coefficients before stripping.
GfPolynomial GfPolynomial::Multiply(const GfPolynomial& other) const {
  if (IsZero() || other.IsZero()) return GfPolynomial(*field_, {0});
  const auto& a = coefficients_;
  const auto& b = other.coefficients_;
  std::vector<uint8_t> product(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) product[i + j] ^= static_cast<uint8_t>(field_->Multiply(a[i], b[j]));
  return GfPolynomial(*field_, std::move(product));
}

// Scales every coefficient, then appends `degree` zeros at the low end, which multiplies by
// x^degree; {3, 1} with degree 2 becomes the scaled pair followed by two zeros.
GfPolynomial GfPolynomial::MultiplyByMonomial(int degree, int coefficient) const {
  if (degree < 0) RaiseQrError("多项式类", "叠加单项式", "维度小于0");
  if (coefficient == 0) return GfPolynomial(*field_, {0});
  std::vector<uint8_t> product(coefficients_.size() + static_cast<size_t>(degree), 0);
  for (size_t i = 0; i < coefficients_.size(); ++i)
    product[i] = static_cast<uint8_t>(field_->Multiply(coefficients_[i], coefficient));
  return GfPolynomial(*field_, std::move(product));
}

// Degree 2 with coefficient 5 gives {5, 0, 0}. A zero coefficient gives the zero polynomial
// whatever the degree, though a negative degree still raises first.
GfPolynomial GfPolynomial::BuildMonomial(const GaloisField& field, int degree, int coefficient) {
  if (degree < 0) RaiseQrError("多项式类", "构造单项式", "度小于0");
  if (coefficient == 0) return GfPolynomial(field, {0});
  std::vector<uint8_t> c(static_cast<size_t>(degree) + 1, 0);
  c[0] = static_cast<uint8_t>(coefficient);
  return GfPolynomial(field, std::move(c));
}

std::pair<GfPolynomial, GfPolynomial> GfPolynomial::Divide(const GfPolynomial& other) const {
  if (field_ != other.field_) RaiseQrError("多项式类", "分离", "GF256不同");
  if (other.IsZero()) RaiseQrError("多项式类", "分离", "除数为0");
  // Long division in place: each step clears the leading coefficient of the
  // running remainder with a multiple of the divisor.
  const auto& d = other.coefficients_;
  const size_t dn = d.size();
  std::vector<uint8_t> rem(coefficients_);
  // A dividend shorter than the divisor is its own remainder, with quotient zero.
  if (rem.size() < dn || IsZero()) return {GfPolynomial(*field_, {0}), *this};
  const size_t steps = rem.size() - dn + 1;
  std::vector<uint8_t> quotient(steps, 0);
  const uint8_t* exp = field_->ExpTable();
  const int* log = field_->LogTable();
  // d[0] is never zero, because the constructor strips leading zeros and the divisor is not zero.
  // Working in logs turns each product into an addition of exponents.
  const int leadInverseLog = log[field_->Inverse(d[0])];
  std::vector<int> divisorLog(dn);
  for (size_t j = 0; j < dn; ++j) divisorLog[j] = d[j] == 0 ? -1 : log[d[j]];
  for (size_t i = 0; i < steps; ++i) {
    if (rem[i] == 0) continue;
    // scaleLog is the log of rem[i] / d[0], so subtracting scale times divisor clears rem[i]: the
    // j = 0 term XORs in exp[log rem[i]], which equals rem[i].
    int scaleLog = log[rem[i]] + leadInverseLog;
    if (scaleLog >= 255) scaleLog -= 255;
    quotient[i] = exp[scaleLog];
    // Zero divisor coefficients (log -1) contribute nothing. Every exponent sum stays below 510,
    // inside the doubled exp table.
    for (size_t j = 0; j < dn; ++j)
      if (divisorLog[j] >= 0) rem[i + j] ^= exp[scaleLog + divisorLog[j]];
  }
  // After `steps` rounds, the first `steps` entries are zero and the last dn - 1 entries hold the
  // remainder.
  std::vector<uint8_t> remainder(rem.begin() + static_cast<std::ptrdiff_t>(steps), rem.end());
  return {GfPolynomial(*field_, std::move(quotient)), GfPolynomial(*field_, std::move(remainder))};
}

ReedSolomonEncoder::ReedSolomonEncoder(const GaloisField& field) : field_(&field) {
  // Only the QR code field is supported.
  if (field.Primitive() != QrField().Primitive()) RaiseQrError("RS编码器类", "RS编码器", "GF标识不相同");
  // The degree 0 generator is the constant 1; Generator extends the cache from here.
  generators_.emplace_back(field, std::vector<uint8_t>{1});
}

const GfPolynomial& ReedSolomonEncoder::Generator(int degree) {
  // Each new degree d multiplies the previous generator by the two-term factor {1, Exp(d - 1)}.
  // Every lower degree therefore stays cached in generators_ for later calls.
  while (static_cast<int>(generators_.size()) <= degree) {
    const int d = static_cast<int>(generators_.size());
    const GfPolynomial factor(*field_, {1, static_cast<uint8_t>(field_->Exp(d - 1))});
    generators_.push_back(generators_.back().Multiply(factor));
  }
  return generators_[static_cast<size_t>(degree)];
}

// block holds the data bytes followed by ecBytes slots to overwrite. For 26 bytes and 7 EC bytes,
// bytes 0-18 are data and bytes 19-25 receive the check bytes.
void ReedSolomonEncoder::Encode(std::vector<uint8_t>& block, int ecBytes) {
  if (ecBytes <= 0) RaiseQrError("RS编码器类", "编码", "没有容错字节");
  const int dataBytes = static_cast<int>(block.size()) - ecBytes;
  if (dataBytes <= 0) RaiseQrError("RS编码器类", "编码", "未提供数据字节");
  const GfPolynomial& generator = Generator(ecBytes);
  std::vector<uint8_t> info(block.begin(), block.begin() + dataBytes);
  // Shifting by x^ecBytes leaves room for the remainder, so the data followed by the remainder is
  // a multiple of the generator.
  const GfPolynomial shifted = GfPolynomial(*field_, std::move(info)).MultiplyByMonomial(ecBytes, 1);
  const GfPolynomial remainder = shifted.Divide(generator).second;
  // The remainder may have fewer coefficients than ecBytes: pad at the front.
  const auto& c = remainder.Coefficients();
  // A remainder of 5 coefficients for 7 EC bytes gives pad 2: two zero bytes come first, then the
  // 5 coefficients.
  const int pad = ecBytes - static_cast<int>(c.size());
  for (int i = 0; i < ecBytes; ++i)
    block[static_cast<size_t>(dataBytes + i)] = i < pad ? 0 : c[static_cast<size_t>(i - pad)];
}

}  // namespace lanxi
