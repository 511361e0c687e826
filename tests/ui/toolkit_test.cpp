// The window toolkit on real widgets: marshalling from worker threads,
// destroyed controls, message boxes and menus, PumpDelay and the blocking
// waiter that keeps windows painted but lets no user input through.
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QImage>
#include <QComboBox>
#include <QInputDevice>
#include <QPointingDevice>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QPushButton>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include "core/blocking.h"
#include "core/cancel.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/translations.h"
#include "ui/widgets.h"

using namespace lanxi;
using namespace lanxi::ui;

namespace {

// Counts the input events a widget receives.
class InputCounter : public QObject {
 public:
  std::atomic<int> keys{0};
  std::atomic<int> presses{0};
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) ++keys;
    if (e->type() == QEvent::MouseButtonPress) ++presses;
    return false;
  }
};

}  // namespace

class ToolkitTest : public QObject {
  Q_OBJECT
 private slots:
  // As the client starts: Qt's own texts in Chinese.
  void initTestCase() { QVERIFY2(UseChineseQtTexts(*qApp), "Qt's zh_CN translations are not installed"); }

  void init() {
    SetMessageBoxHandler(nullptr);
    SetPopupHandler(nullptr);
  }

  // Four threads append and write rows at once: no row or cell is lost, and
  // every operation ran on the GUI thread.
  void listWrittenFromFourThreads() {
    QWidget window;
    ReportList list = MakeReportList(&window, "超级列表框_测试", {0, 0, 400, 300},
                                     {{"序号", 50}, {"内容", 100}, {"", 0}});
    constexpr int kThreads = 4, kRows = 60;
    std::atomic<int> offGui{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRows; ++i) {
          const std::string key = std::to_string(t) + "-" + std::to_string(i);
          const int row = list.AppendRow(key);
          list.SetCellText(row, 1, "v" + key);
          list.SetCellText(row, 2, key);
          if (!OnGui([] { return IsGuiThread(); })) ++offGui;
        }
      });
    }
    for (auto& th : threads) JoinPumping(th);
    QCOMPARE(offGui.load(), 0);
    QCOMPARE(list.RowCount(), kThreads * kRows);
    std::set<std::string> keys;
    for (int r = 0; r < list.RowCount(); ++r) {
      const auto row = list.Row(r);
      QVERIFY2(row.size() == 3, qPrintable(QString("row %1 has %2 cells").arg(r).arg(row.size())));
      QVERIFY2(row[1] == "v" + row[0] && row[2] == row[0],
               qPrintable(QString::fromStdString("row mixed up: " + row[0] + " / " + row[1] + " / " + row[2])));
      keys.insert(row[0]);
    }
    QCOMPARE(int(keys.size()), kThreads * kRows);
    QCOMPARE(list.ColumnWidth(2), 0);
    QCOMPARE(list.ColumnTitle(1), std::string("内容"));
  }

  // Report list and drop-down reads at their edges.
  void listAndDropDownEdges() {
    QWidget window;
    ReportList list = MakeReportList(&window, "l", {0, 0, 300, 200}, {{"a", 50}, {"b", 50}});
    QCOMPARE(list.SelectedRow(), -1);
    QCOMPARE(list.AppendRow("x"), 0);
    QCOMPARE(list.AppendRow("y"), 1);
    list.SetCellText(5, 0, "nowhere");
    list.SetCellText(0, 7, "nowhere");
    QCOMPARE(list.CellText(5, 0), std::string());
    QCOMPARE(list.CellText(0, 1), std::string());
    list.SetSelectedRow(1);
    QCOMPARE(list.SelectedRow(), 1);
    list.DeleteRow(9);
    QCOMPARE(list.RowCount(), 2);
    list.DeleteRow(0);
    QCOMPARE(list.CellText(0, 0), std::string("y"));
    list.DeleteAllRows();
    QCOMPARE(list.RowCount(), 0);
    QCOMPARE(list.SelectedRow(), -1);

    DropDown box = MakeDropDown(&window, "c", {0, 0, 100, 20}, {"默认", "移动"});
    QCOMPARE(box.CurrentText(), std::string("默认"));
    QCOMPARE(box.ItemText(2), std::string());
    box.SetText("移动");
    QCOMPARE(box.CurrentIndex(), 1);
    box.Clear();
    QCOMPARE(box.CurrentIndex(), -1);
    QCOMPARE(box.CurrentText(), std::string());
  }

  // Labels and status-bar cells show the texts they are given literally, also
  // server texts that look like markup.
  void labelsShowPlainText() {
    QWidget window;
    const std::string text = "<b>12.50</b>";
    StatusBar bar = MakeStatusBar(&window, "s", {0, 0, 400, 28}, {{200, ""}});
    bar.SetCellText(0, text);
    const std::pair<const char*, QLabel*> labels[] = {
        {"label", MakeLabel(&window, "l", "", {0, 0, 100, 24})},
        {"link label", MakeClickLabel(&window, "c", "", {0, 0, 100, 24})},
        {"status cell", bar.Get()->CellLabel(0)},
    };
    for (const auto& [kind, label] : labels) {
      if (std::string(kind) != "status cell") Label(label).SetText(text);
      QCOMPARE(label->text().toStdString(), text);
      const int literal = label->fontMetrics().horizontalAdvance(QString::fromStdString(text));
      QVERIFY2(label->sizeHint().width() >= literal,
               qPrintable(QString("%1 drew the text as markup (%2 px for a %3 px text)")
                              .arg(kind)
                              .arg(label->sizeHint().width())
                              .arg(literal)));
    }
  }

  // A window loaded modally: the call returns when the window closes, and
  // other windows get no input meanwhile. Destroy ends a window without its
  // close handler.
  void modalLoadAndDestroy() {
    QWidget owner;
    owner.show();
    auto* dialog = new QWidget;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    Window modal(dialog);
    bool ownerBlocked = false, shownDuring = false;
    QTimer::singleShot(50, [&] {
      shownDuring = dialog->isVisible();
      ownerBlocked = QApplication::activeModalWidget() == dialog;
      modal.Close();
    });
    QElapsedTimer clock;
    clock.start();
    modal.ShowModal();
    QVERIFY2(clock.elapsed() >= 40, "ShowModal returned before the window closed");
    QVERIFY(shownDuring);
    QVERIFY2(ownerBlocked, "the modal window must block the others");
    QTRY_VERIFY(!modal.Alive());
    modal.ShowModal();  // a window that is gone: returns at once

    // Destroy: gone without asking its close handler.
    struct Vetoing : QWidget {
      int asked = 0;
      void closeEvent(QCloseEvent* e) override {
        ++asked;
        e->ignore();
      }
    };
    auto* vetoing = new Vetoing;
    vetoing->show();
    Window w(vetoing);
    w.Close();
    QCOMPARE(vetoing->asked, 1);
    QVERIFY(w.Alive());
    std::thread worker([w] { w.Destroy(); });  // from a worker too
    JoinPumping(worker);
    QTRY_VERIFY(!w.Alive());
  }

  // A canvas reports when it is shown and needs its content, not after each
  // line it draws (a handler that draws on that report must not loop).
  void canvasDrawsLinesAndReportsExposure() {
    QWidget window;
    CanvasWidget* widget = MakeCanvas(&window, "画板", {0, 0, 85, 24});
    Canvas canvas(widget);
    int exposed = 0;
    QObject::connect(widget, &CanvasWidget::exposed, [&] {
      ++exposed;
      canvas.Clear();
      canvas.SetTextPosition(30, 5);
      canvas.WriteLine("Ab3d");
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    QCOMPARE(exposed, 1);
    QCOMPARE(canvas.Lines(), std::vector<std::string>{"Ab3d"});
    widget->hide();
    widget->show();
    QTest::qWait(50);
    QCOMPARE(exposed, 2);
    QCOMPARE(canvas.Lines(), std::vector<std::string>{"Ab3d"});
  }

  // Picture boxes take the bytes of a picture file; a clone shows the same
  // picture at the same place; bytes that are no picture clear the box.
  void pictureBoxAndClone() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QWidget window;
    PictureBox box = MakePictureBox(&window, "图片框1", {10, 20, 30, 40});
    QVERIFY(box.SetPictureBytes(png.toStdString()));
    PictureBox copy = box.Clone("图片框2");
    QVERIFY(copy.HasPicture());
    QCOMPARE(copy.Get()->parentWidget(), &window);
    QCOMPARE(copy.Get()->geometry(), QRect(10, 20, 30, 40));
    QVERIFY2(!box.SetPictureBytes("not a picture"), "bytes that are no picture must be refused");
    QVERIFY(!box.HasPicture());
    QVERIFY(copy.SetPictureBytes(""));
    QVERIFY(!copy.HasPicture());
  }

  // Every operation on a destroyed control does nothing and reads as empty,
  // from the GUI thread and from a worker.
  void destroyedControlsDoNothing() {
    auto* window = new QWidget;
    ReportList list = MakeReportList(window, "l", {0, 0, 10, 10}, {{"a", 10}});
    DropDown box = MakeDropDown(window, "d", {0, 0, 10, 10}, {"x"});
    EditBox edit = MakeEditBox(window, "e", "text", {0, 0, 10, 10});
    StatusBar bar = MakeStatusBar(window, "s", {0, 0, 10, 10}, {{10, "c"}});
    PageSwitcher pages = MakePageSwitcher(window, "p", {0, 0, 10, 10}, {"0", "1"});
    ProgressBar progress = MakeProgressBar(window, "g", {0, 0, 10, 10});
    Label label = MakeLabel(window, "b", "t", {5, 6, 7, 8});
    QVERIFY(edit.Alive());
    delete window;

    auto check = [&](const char* where) {
      const QString w = where;
      QVERIFY2(!edit.Alive(), qPrintable(w));
      list.SetCellText(0, 0, "x");
      edit.SetText("x");
      box.AddItem("x");
      bar.SetCellText(0, "x");
      pages.SetCurrentPage(1);
      progress.SetPosition(5);
      label.SetLink(true);
      label.SetGeometry(1, 2, 3, 4);
      QVERIFY2(list.AppendRow("x") == -1, qPrintable(w));
      QVERIFY2(list.RowCount() == 0 && list.SelectedRow() == -1 && list.CellText(0, 0).empty(), qPrintable(w));
      QVERIFY2(box.CurrentIndex() == -1 && box.Count() == 0 && box.CurrentText().empty(), qPrintable(w));
      QVERIFY2(edit.Text().empty() && bar.CellText(0).empty() && pages.CurrentPage() == -1, qPrintable(w));
      QVERIFY2(label.Left() == 0 && label.Width() == 0 && !label.Visible() && !label.IsLink(), qPrintable(w));
    };
    check("gui thread");
    std::thread worker([&] { check("worker"); });
    JoinPumping(worker);
  }

  // The message-box seam answers for the GUI thread and workers alike, on
  // the GUI thread; nullptr restores real boxes.
  void messageBoxSeam() {
    struct Seen {
      std::string text;
      int style;
      bool onGui;
    };
    std::vector<Seen> seen;
    SetMessageBoxHandler([&](const std::string& text, int style) {
      seen.push_back({text, style, IsGuiThread()});
      return style == StyleOkCancel ? Cancel : Ok;
    });
    QCOMPARE(MessageBox("退出用户端", StyleOkCancel), int(Cancel));
    int fromWorker = 0;
    std::thread worker([&] { fromWorker = MessageBox("短信达到", StyleQuestion); });
    JoinPumping(worker);
    QCOMPARE(fromWorker, int(Ok));
    QCOMPARE(int(seen.size()), 2);
    QCOMPARE(seen[0].text, std::string("退出用户端"));
    QCOMPARE(seen[1].style, 32);
    QVERIFY2(seen[0].onGui && seen[1].onGui, "the handler must run on the GUI thread");
  }

  // Real boxes: the style chooses icon and buttons; the button pressed comes back.
  void realMessageBoxes_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("captions");  // the buttons' texts, as Qt's Chinese translations give them
    QTest::newRow("0 plain") << 0 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                             << int(Ok) << "确定";
    QTest::newRow("32 question") << 32 << int(QMessageBox::Question) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                                 << int(Ok) << "确定";
    QTest::newRow("1 cancel") << 1 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok | QMessageBox::Cancel)
                              << int(QMessageBox::Cancel) << int(Cancel) << "确定,取消";
    QTest::newRow("33 ok") << 33 << int(QMessageBox::Question) << int(QMessageBox::Ok | QMessageBox::Cancel)
                           << int(QMessageBox::Ok) << int(Ok) << "确定,取消";
    QTest::newRow("4 no") << 4 << int(QMessageBox::NoIcon) << int(QMessageBox::Yes | QMessageBox::No)
                          << int(QMessageBox::No) << int(No) << "是,否";
    QTest::newRow("36 yes") << 36 << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                            << int(QMessageBox::Yes) << int(Yes) << "是,否";
  }
  void realMessageBoxes() {
    QFETCH(int, style);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(QString, captions);
    int seenIcon = -1, seenButtons = -1;
    QString seenText, seenTitle;
    QStringList seenCaptions;
    QTimer poke;
    poke.setInterval(10);
    connect(&poke, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poke.stop();
      seenIcon = box->icon();
      seenButtons = int(box->standardButtons());
      seenText = box->text();
      seenTitle = box->windowTitle();
      for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
        if (QAbstractButton* button = box->button(b))  // the caption without its keyboard mnemonic "(&Y)"
          seenCaptions << button->text().remove(QRegularExpression("\\(&.\\)")).remove('&');
      box->button(QMessageBox::StandardButton(press))->click();
    });
    poke.start();
    int got = 0;
    std::thread worker([&] { got = MessageBox("请输入账号", style); });
    JoinPumping(worker);
    QCOMPARE(got, answer);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenButtons, buttons);
    QCOMPARE(seenText, QString("请输入账号"));
    QCOMPARE(seenCaptions.join(","), captions);
    QCOMPARE(seenTitle, QString("岚汐短信验证码平台"));  // the program's name, never the executable's
  }

  // Enter in a form's box presses its button (not a disabled one, not from a
  // multi-line box); Escape closes the window through its close event.
  void enterAndEscapeKeys() {
    QWidget window;
    QLineEdit* edit = qobject_cast<QLineEdit*>(MakeEditBox(&window, "e", "", {0, 0, 100, 24}));
    QWidget* notes = MakeEditBox(&window, "n", "", {0, 30, 100, 60}, {.multiLine = true});
    QPushButton* button = MakeButton(&window, "b", "确定", {0, 100, 80, 24});
    EnterPresses({edit, notes}, button);
    EscapeCloses(&window);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(notes, Qt::Key_Return);  // a new line, no click
    QVERIFY(qobject_cast<QPlainTextEdit*>(notes)->tabChangesFocus());  // Tab leaves it for the next box
    button->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(clicks, 2);
    int closes = 0;
    struct CloseCounter : QObject {
      int* n;
      explicit CloseCounter(int* count) : n(count) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++*n;
        return false;
      }
    } counter(&closes);
    window.installEventFilter(&counter);
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));  // a window shortcut acts in the active window
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(closes, 1);
    QVERIFY(!window.isVisible());
  }

  // A cut cell of a report list shows its whole text as a tool tip; a cell
  // that shows whole has none.
  void cutCellsShowToolTips() {
    QWidget window;
    QTableWidget* list = MakeReportList(&window, "l", {0, 0, 300, 200}, {{"对接码", 60}, {"名称", 200}});
    ui::ReportList rows(list);
    const int r = rows.AppendRow("ZSYC8XEDSYUBMM3W");
    rows.SetCellText(r, 1, "淘宝");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!CellTextFits(list, 0, "ZSYC8XEDSYUBMM3W"));
    QVERIFY(CellTextFits(list, 1, "淘宝"));
    auto tipAt = [&](int column) {
      QToolTip::hideText();
      QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000);
      const QPoint at = list->visualItemRect(list->item(r, column)).center();
      QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
      QCoreApplication::sendEvent(list->viewport(), &help);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(0), QString("ZSYC8XEDSYUBMM3W"));
    QCOMPARE(tipAt(1), QString());
    // Widened for its longest value, the column shows it whole.
    WidenColumnFor(list, 0, "ZSYC8XEDSYUBMM3W", 1);
    QVERIFY(CellTextFits(list, 0, "ZSYC8XEDSYUBMM3W"));
    QCOMPARE(list->columnWidth(0) + list->columnWidth(1), 260);
  }

  // An edit box's right-click menu speaks Chinese too.
  void editMenuInChinese() {
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << a->text();
    QVERIFY2(texts.join(",").contains("粘贴"), qPrintable("the menu reads: " + texts.join(",")));
    QVERIFY2(!texts.join(",").contains("Paste"), qPrintable("the menu reads: " + texts.join(",")));
  }

  // A server text with markup shows its tags: the box never renders it.
  void messageBoxShowsTextLiterally() {
    QString seenText;
    int seenFormat = -1;
    QTimer poke;
    poke.setInterval(10);
    connect(&poke, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poke.stop();
      if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
        seenText = label->text();
        seenFormat = int(label->textFormat());
      }
      box->button(QMessageBox::Ok)->click();
    });
    poke.start();
    MessageBox("<b>x</b>", StyleQuestion);
    QCOMPARE(seenText, QString("<b>x</b>"));
    QVERIFY2(seenFormat == int(Qt::PlainText),
             qPrintable(QString("the box's text format is %1, not plain text").arg(seenFormat)));
  }

  // Post returns at once, from the GUI thread and from a worker that never
  // waits for the GUI thread; the jobs run later on the GUI thread, in order.
  void postRunsLaterOnGuiThread() {
    QObject context;
    std::vector<int> order;
    std::atomic<int> offGui{0};
    Post(&context, [&] { order.push_back(0); });
    QVERIFY2(order.empty(), "a posted job ran inside Post");
    std::atomic<bool> posted{false};
    std::thread worker([&] {
      for (int i = 1; i < 50; ++i)
        Post(&context, [&, i] {
          if (!IsGuiThread()) ++offGui;
          order.push_back(i);
        });
      posted = true;
    });
    // The GUI thread processes no events here: a Post that waited for it would never return.
    for (int i = 0; i < 500 && !posted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QVERIFY2(posted, "Post from a worker waited for the GUI thread");
    worker.join();
    QVERIFY2(order.empty(), "jobs ran before the GUI thread processed its events");
    QTRY_COMPARE(int(order.size()), 50);
    for (int i = 0; i < 50; ++i) QCOMPARE(order[i], i);
    QCOMPARE(offGui.load(), 0);
  }

  // A job whose context is destroyed before its turn never runs, and what it
  // captured is released; a null context runs nothing either.
  void postDropsJobOfDestroyedContext() {
    auto* context = new QObject;
    auto captured = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    std::thread worker([&, captured] { Post(context, [&ran, captured] { ++ran; }); });
    worker.join();
    Post(nullptr, [&ran] { ++ran; });
    delete context;
    QTest::qWait(50);
    QVERIFY2(ran == 0, "a job ran after its context was destroyed");
    QVERIFY2(captured.use_count() == 1, "the dropped job still holds what it captured");
  }

  // A popup shows its commands; the chosen command runs on the GUI thread.
  void popupRunsChosenCommand() {
    std::vector<std::string> ran;
    PopupMenu menu("复制订单", {{"复制订单号(F)", [&] { ran.push_back("copy"); }}, {"刷新(Y)", {}}});
    std::string seenTitle;
    SetPopupHandler([&](const PopupMenu& m) {
      seenTitle = m.Title();
      return 0;
    });
    std::thread worker([&] { menu.Show(); });
    JoinPumping(worker);
    QCOMPARE(seenTitle, std::string("复制订单"));
    QCOMPARE(ran, std::vector<std::string>{"copy"});
    SetPopupHandler([](const PopupMenu&) { return 1; });  // a command without action
    QCOMPARE(menu.Show(), 1);
    QVERIFY(menu.Run("复制订单号(F)"));
    QVERIFY(!menu.Run("复制订单"));
    QCOMPARE(int(ran.size()), 2);
  }

  // On the GUI thread PumpDelay keeps handling events; on a worker it sleeps
  // and a stop ends it early.
  void pumpDelay() {
    bool ranMeanwhile = false;
    QTimer::singleShot(10, [&] { ranMeanwhile = true; });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(PumpDelay(120));
    QVERIFY2(clock.elapsed() >= 110, qPrintable(QString("waited only %1 ms").arg(clock.elapsed())));
    QVERIFY2(ranMeanwhile, "a timer due during PumpDelay must run");

    std::atomic<int> result{-1};
    std::atomic<qint64> took{0};
    WorkerThread worker;
    worker.Start([&](const CancelToken&) {
      QElapsedTimer c;
      c.start();
      result = PumpDelay(20000) ? 1 : 0;
      took = c.elapsed();
    });
    QTest::qWait(50);
    worker.StopAndJoin();
    QCOMPARE(result.load(), 0);
    QVERIFY2(took < 5000, qPrintable(QString("stop took %1 ms").arg(took.load())));

    bool plain = false;
    std::thread noToken([&] { plain = PumpDelay(30); });
    noToken.join();
    QVERIFY(plain);
  }

  // A worker blocked in a GUI call while the GUI thread stops it: both
  // JoinPumping and a plain StopAndJoin end.
  void stoppingWorkerBlockedOnGui() {
    QWidget window;
    ReportList list = MakeReportList(&window, "l", {0, 0, 10, 10}, {{"a", 10}});
    for (bool pumping : {true, false}) {
      WorkerThread worker;
      std::atomic<int> appended{0};
      worker.Start([&](const CancelToken& token) {
        while (!token.StopRequested()) {
          list.AppendRow("x");
          ++appended;
        }
      });
      while (appended < 3) QCoreApplication::processEvents();
      QElapsedTimer clock;
      clock.start();
      if (pumping)
        JoinPumping(worker);
      else
        worker.StopAndJoin();
      QVERIFY2(!worker.Running(), pumping ? "JoinPumping" : "StopAndJoin");
      QVERIFY2(clock.elapsed() < 5000, qPrintable(QString("join took %1 ms").arg(clock.elapsed())));
    }
  }

  // During a blocking job on the GUI thread, worker calls and queued events
  // run but user input waits until the job is done; timer ticks are held back
  // and delivered once.
  void blockingWaiterHoldsUserInput() {
    InstallGuiBlockingWaiter();
    QWidget window;
    window.resize(200, 100);
    auto* edit = qobject_cast<QLineEdit*>(MakeEditBox(&window, "e", "", {0, 0, 200, 30}));
    InputCounter counter;
    edit->installEventFilter(&counter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QWindow* win = window.windowHandle();
    // The input devices are created on first use; make them here, on their thread.
    QInputDevice::primaryKeyboard();
    QPointingDevice::primaryPointingDevice();

    std::atomic<int> ticks{0};
    MakeTimer(&window, "时钟1", 10, [&] { ++ticks; });
    bool queuedRan = false;
    int keysDuring = -1, pressesDuring = -1, ticksDuring = -1;
    const int ticksBefore = ticks;
    RunBlocking([&] {
      // Input arrives the way the platform delivers it.
      QWindowSystemInterface::handleKeyEvent(win, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
      QWindowSystemInterface::handleMouseEvent(win, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                               Qt::LeftButton, QEvent::MouseButtonPress);
      QMetaObject::invokeMethod(qApp, [&] { queuedRan = true; }, Qt::QueuedConnection);
      // A GUI call from here needs the GUI thread to keep processing events.
      QVERIFY(OnGui([] { return IsGuiThread(); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      OnGui([&] {
        keysDuring = counter.keys;
        pressesDuring = counter.presses;
        ticksDuring = ticks;
      });
    });
    QVERIFY2(queuedRan, "a queued event must run during the wait");
    QCOMPARE(keysDuring, 0);
    QCOMPARE(pressesDuring, 0);
    QCOMPARE(ticksDuring, ticksBefore);
    QTRY_COMPARE(counter.keys.load(), 1);
    QTRY_COMPARE(counter.presses.load(), 1);
    QCOMPARE(edit->text(), QString("a"));
    QTRY_VERIFY(ticks > ticksBefore);
    SetBlockingWaiter(nullptr);
  }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
