#pragma once
// Commands that put a cell text on the clipboard: the copy commands of the
// popup menus and the double-click on the numbers list (window thread). When
// its condition fails a command does nothing and the clipboard keeps its
// content; when it holds, the text goes on the clipboard even if it is empty.
#include <string>

#include "hall/numbers_page.h"

namespace lanxi {

// Popup "获取号码功能", each only while the chooser's project id is above 1000.
void CopySelectedPhone(const NumbersPage& page);  // "复制手机号码(A)": column 1
void CopySelectedCode(const NumbersPage& page);   // "复制验证码(B)": column 3
void CopySelectedSms(const NumbersPage& page);    // "复制短信内容(C)": column 5
// "复制全部手机号码(D)": every non-empty number, top to bottom, each followed by
// "\r\n"; nothing when there is none.
void CopyAllPhones(const NumbersPage& page);
std::string AllPhonesText(const NumberList& numbers);
// Double-click on the numbers list: the code when there is one, else the number.
void CopyOnDoubleClick(const NumbersPage& page);

// Popup "资金明细复制" of `超级列表框_短信明细`, when column 0 of the selected row is not empty.
void CopyDetailPhone(const NumbersPage& page);  // "复制手机号码(E)": column 3
void CopyDetailSms(const NumbersPage& page);    // "复制短信内容(W)": column 6
// Popup "复制订单" of `超级列表框_充值记录`: "复制订单号(F)", column 1 when it is not empty.
void CopyOrderNumber(const NumbersPage& page);

}  // namespace lanxi
