#include "qr/gf256.h"

#include <algorithm>
#include <string>

#include "qr/qr_error.h"

namespace lanxi {

GF256::GF256(int primitive) : primitive_(primitive) {
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    exp_[i] = static_cast<uint8_t>(x);
    x <<= 1;
    if (x >= 0x100) x ^= primitive;
  }
  for (int i = 255; i < 512; ++i) exp_[i] = exp_[i - 255];
  log_[0] = 0;
  for (int i = 0; i < 255; ++i) log_[exp_[i]] = i;
}

const GF256& QrField() {
  static const GF256 field(0x11D);
  return field;
}

namespace {

std::vector<uint8_t> StripLeadingZeros(std::vector<uint8_t> c) {
  if (c.empty()) return {0};
  size_t first = 0;
  while (first + 1 < c.size() && c[first] == 0) ++first;
  if (first > 0) c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(first));
  return c;
}

}  // namespace

多项式类::多项式类(const GF256& field, std::vector<uint8_t> coefficients)
    : field_(&field), coefficients_(StripLeadingZeros(std::move(coefficients))) {}

多项式类 多项式类::加或减(const 多项式类& other) const {
  if (field_ != other.field_) RaiseQrError("多项式类", "加或减", "GF256信息不相同");
  if (是否为零()) return other;
  if (other.是否为零()) return *this;
  const auto& a = coefficients_;
  const auto& b = other.coefficients_;
  const auto& longer = a.size() >= b.size() ? a : b;
  const auto& shorter = a.size() >= b.size() ? b : a;
  std::vector<uint8_t> sum(longer);
  const size_t offset = longer.size() - shorter.size();
  for (size_t i = 0; i < shorter.size(); ++i) sum[offset + i] ^= shorter[i];
  return 多项式类(*field_, std::move(sum));
}

多项式类 多项式类::乘(const 多项式类& other) const {
  if (是否为零() || other.是否为零()) return 多项式类(*field_, {0});
  const auto& a = coefficients_;
  const auto& b = other.coefficients_;
  std::vector<uint8_t> product(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) product[i + j] ^= static_cast<uint8_t>(field_->乘(a[i], b[j]));
  return 多项式类(*field_, std::move(product));
}

多项式类 多项式类::叠加单项式(int degree, int coefficient) const {
  if (degree < 0) RaiseQrError("多项式类", "叠加单项式", "维度小于0");
  if (coefficient == 0) return 多项式类(*field_, {0});
  std::vector<uint8_t> product(coefficients_.size() + static_cast<size_t>(degree), 0);
  for (size_t i = 0; i < coefficients_.size(); ++i)
    product[i] = static_cast<uint8_t>(field_->乘(coefficients_[i], coefficient));
  return 多项式类(*field_, std::move(product));
}

多项式类 多项式类::构造单项式(const GF256& field, int degree, int coefficient) {
  if (degree < 0) RaiseQrError("多项式类", "构造单项式", "度小于0");
  if (coefficient == 0) return 多项式类(field, {0});
  std::vector<uint8_t> c(static_cast<size_t>(degree) + 1, 0);
  c[0] = static_cast<uint8_t>(coefficient);
  return 多项式类(field, std::move(c));
}

std::pair<多项式类, 多项式类> 多项式类::分离(const 多项式类& other) const {
  if (field_ != other.field_) RaiseQrError("多项式类", "分离", "GF256不同");
  if (other.是否为零()) RaiseQrError("多项式类", "分离", "除数为0");
  // Long division in place: each step clears the leading coefficient of the
  // running remainder with a multiple of the divisor.
  const auto& d = other.coefficients_;
  const size_t dn = d.size();
  std::vector<uint8_t> rem(coefficients_);
  if (rem.size() < dn || 是否为零()) return {多项式类(*field_, {0}), *this};
  const size_t steps = rem.size() - dn + 1;
  std::vector<uint8_t> quotient(steps, 0);
  const uint8_t* exp = field_->指数表();
  const int* log = field_->对数表();
  const int leadInverseLog = log[field_->逆(d[0])];
  std::vector<int> divisorLog(dn);
  for (size_t j = 0; j < dn; ++j) divisorLog[j] = d[j] == 0 ? -1 : log[d[j]];
  for (size_t i = 0; i < steps; ++i) {
    if (rem[i] == 0) continue;
    int scaleLog = log[rem[i]] + leadInverseLog;
    if (scaleLog >= 255) scaleLog -= 255;
    quotient[i] = exp[scaleLog];
    for (size_t j = 0; j < dn; ++j)
      if (divisorLog[j] >= 0) rem[i + j] ^= exp[scaleLog + divisorLog[j]];
  }
  std::vector<uint8_t> remainder(rem.begin() + static_cast<std::ptrdiff_t>(steps), rem.end());
  return {多项式类(*field_, std::move(quotient)), 多项式类(*field_, std::move(remainder))};
}

RS编码器类::RS编码器类(const GF256& field) : field_(&field) {
  // Only the QR code field is supported.
  if (field.本原多项式() != QrField().本原多项式()) RaiseQrError("RS编码器类", "RS编码器", "GF标识不相同");
  generators_.emplace_back(field, std::vector<uint8_t>{1});
}

const 多项式类& RS编码器类::生成多项式(int degree) {
  while (static_cast<int>(generators_.size()) <= degree) {
    const int d = static_cast<int>(generators_.size());
    const 多项式类 factor(*field_, {1, static_cast<uint8_t>(field_->指数(d - 1))});
    generators_.push_back(generators_.back().乘(factor));
  }
  return generators_[static_cast<size_t>(degree)];
}

void RS编码器类::编码(std::vector<uint8_t>& block, int ecBytes) {
  if (ecBytes <= 0) RaiseQrError("RS编码器类", "编码", "没有容错字节");
  const int dataBytes = static_cast<int>(block.size()) - ecBytes;
  if (dataBytes <= 0) RaiseQrError("RS编码器类", "编码", "未提供数据字节");
  const 多项式类& generator = 生成多项式(ecBytes);
  std::vector<uint8_t> info(block.begin(), block.begin() + dataBytes);
  const 多项式类 shifted = 多项式类(*field_, std::move(info)).叠加单项式(ecBytes, 1);
  const 多项式类 remainder = shifted.分离(generator).second;
  // The remainder may have fewer coefficients than ecBytes: pad at the front.
  const auto& c = remainder.系数();
  const int pad = ecBytes - static_cast<int>(c.size());
  for (int i = 0; i < ecBytes; ++i)
    block[static_cast<size_t>(dataBytes + i)] = i < pad ? 0 : c[static_cast<size_t>(i - pad)];
}

}  // namespace lanxi
