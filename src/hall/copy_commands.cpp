/*
 * Each command reads one cell of a selected row, from the numbers list, the SMS detail list or the
 * recharge list, and hands it to ui::SetClipboardText. The three numbers-list popup commands share
 * CopySelectedCell, which acts only when OffersNumberCommands accepts the current project's id.
 * The detail and order commands read through SelectedCell. Some commands write even empty text,
 * while others return early so the clipboard keeps what it had.
 */
#include "hall/copy_commands.h"

#include "core/project_id.h"
#include "ui/controls.h"

namespace lanxi {

namespace {

void CopySelectedCell(const NumbersPage& page, int column) {
  if (!OffersNumberCommands(CurrentProject(page).id)) return;
  const std::optional<NumberRow> row = page.numbers.Selected();
  ui::SetClipboardText(row ? row->Cell(column) : std::string());  // no selection reads as empty text
}

std::string SelectedCell(const ui::ReportList& list, int column) {
  return list.CellText(list.SelectedRow(), column);  // empty without a selection
}

}  // namespace

void CopySelectedPhone(const NumbersPage& page) { CopySelectedCell(page, numcol::kPhone); }
void CopySelectedCode(const NumbersPage& page) { CopySelectedCell(page, numcol::kCode); }
void CopySelectedSms(const NumbersPage& page) { CopySelectedCell(page, numcol::kSms); }

std::string AllPhonesText(const NumberList& numbers) {
  std::string text;
  for (const auto& row : numbers.ReadAll())
    if (!row.Cell(numcol::kPhone).empty()) text += row.Cell(numcol::kPhone) + "\r\n";
  return text;
}

void CopyAllPhones(const NumbersPage& page) {
  const std::string text = AllPhonesText(page.numbers);
  if (!text.empty()) ui::SetClipboardText(text);
}

void CopyOnDoubleClick(const NumbersPage& page) {
  const std::optional<NumberRow> row = page.numbers.Selected();
  const std::string code = row ? row->Cell(numcol::kCode) : std::string();
  // The code is preferred; an empty code falls back to the phone, and with no selected row the
  // clipboard is set to empty text.
  ui::SetClipboardText(!code.empty() ? code : row ? row->Cell(numcol::kPhone) : std::string());
}

void CopyDetailPhone(const NumbersPage& page) {
  // Column 0 serves as the guard, and SelectedCell gives empty text when no row is selected, so no
  // selection leaves the clipboard untouched.
  if (SelectedCell(page.smsDetails, 0).empty()) return;
  ui::SetClipboardText(SelectedCell(page.smsDetails, 3));
}

void CopyDetailSms(const NumbersPage& page) {
  if (SelectedCell(page.smsDetails, 0).empty()) return;
  ui::SetClipboardText(SelectedCell(page.smsDetails, 6));
}

void CopyOrderNumber(const NumbersPage& page) {
  const std::string order = SelectedCell(page.recharges, 1);
  if (!order.empty()) ui::SetClipboardText(order);
}

}  // namespace lanxi
