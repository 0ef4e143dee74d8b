#include "app/qt/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <limits>
#include <string>

#include "app/literals.h"
#include "app/qt/autostart_menu.h"
#include "platform/qt/text.h"

namespace ck {
namespace {

using platform::qt::qstring_of;
using platform::qt::text_of;

QPalette colours(QPalette palette, const QColor& text, const QColor& base) {
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, base);
  return palette;
}

QRect rect_of(const ControlRect& r) { return QRect(r.left, r.top, r.width, r.height); }

// A single-line box holds no line break: whatever is typed, pasted or dropped
// into it loses its CR and LF, the text on either side joined, and the caret
// stays where the user left it. (A cookie copied from a browser often ends in
// one, which would otherwise travel invisibly into the requests.)
void drop_line_breaks(QLineEdit* box) {
  QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return;
    const int caret = box->cursorPosition();
    const QString before_caret = text.left(caret);
    const std::u16string kept = without_line_breaks(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    const std::u16string kept_before = without_line_breaks(std::u16string_view(
        reinterpret_cast<const char16_t*>(before_caret.utf16()), static_cast<std::size_t>(before_caret.size())));
    box->setText(QString::fromUtf16(kept.data(), static_cast<qsizetype>(kept.size())));
    box->setCursorPosition(static_cast<int>(kept_before.size()));
  });
}

QLabel* label(QWidget* parent, const ControlLayout& c) {
  auto* l = new QLabel(qstring_of(c.caption), parent);
  // The transparent labels sit over the group box and must not hide its
  // frame; a QLabel paints no background of its own.
  l->setAutoFillBackground(false);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

QLineEdit* single_line_box(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setMaxLength(std::numeric_limits<int>::max());  // a cookie can be long
  e->setFrame(true);
  e->setPalette(colours(e->palette(), Qt::black, Qt::white));
  drop_line_breaks(e);
  return e;
}

QComboBox* time_list(QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);  // typing picks a time, it adds no item
  c->setMaxVisibleItems(12);
  return c;
}

QPlainTextEdit* log_box(QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  e->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  e->setPalette(colours(e->palette(), QColor(255, 0, 0), Qt::black));
  return e;
}

}  // namespace

MainWindow::MainWindow() : QWidget(nullptr), trigger_timer_(this), clock_timer_(this) {
  build();
  on_created();
}

MainWindow::~MainWindow() = default;

QFont MainWindow::window_font() {
  QFont font;
  // Noto Sans CJK draws the captions' Chinese and keeps the digits narrow
  // enough for the clock; DejaVu Sans is there when it is missing.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(kFontPixels);
  return font;
}

void MainWindow::build() {
  setWindowTitle(qstring_of(literals::product_title()));
  // A fixed frame: title bar with minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(window_font());

  QWidget* group = nullptr;
  for (const ControlLayout& c : window_controls()) {
    QWidget* parent = c.in_group_box ? group : this;
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::group_box:
        // Created first, so the controls the window owns directly lie above it.
        w = group = new QGroupBox(this);
        break;
      case ControlKind::label:
      case ControlKind::transparent_label: w = label(parent, c); break;
      case ControlKind::combo_box: {
        auto* list = time_list(parent);
        for (int n = 1; n <= 3; ++n)
          if (c.name == literals::combo_box(n)) time_lists_[static_cast<std::size_t>(n)] = list;
        w = list;
        break;
      }
      case ControlKind::edit_box: {
        auto* box = single_line_box(parent);
        for (int n = 2; n <= 5; ++n)
          if (c.name == literals::edit_box(n)) line_boxes_[static_cast<std::size_t>(n)] = box;
        w = box;
        break;
      }
      case ControlKind::log_box: w = log_box_ = log_box(parent); break;
    }
    w->setObjectName(qstring_of(c.name));
    w->setGeometry(rect_of(c.geometry));
  }

  // Docked at the bottom, four fixed-width parts.
  auto* status_bar = new QWidget(this);
  status_bar->setObjectName(qstring_of(literals::status_bar_1()));
  status_bar->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
  int left = 0;
  for (std::size_t i = 0; i < status_parts_.size(); ++i) {
    const StatusPartLayout& layout = status_parts()[i];
    auto* part = new QLabel(status_bar);
    part->setObjectName(QStringLiteral("part%1").arg(i));
    part->setGeometry(left, 0, layout.width, kStatusBarHeight);
    part->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    part->setIndent(2);
    part->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    part->setText(qstring_of(layout.initial_text));
    left += layout.width;
    status_parts_[i] = part;
  }
  attach_autostart_menu(status_bar, *this);

  // The window holds the focus at start-up, so no caret blinks (and repaints
  // twice a second) in a box until the user clicks into one.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);

  trigger_timer_.setObjectName(qstring_of(literals::timer(1)));
  trigger_timer_.set_handler([this] { on_trigger_tick(); });
  clock_timer_.setObjectName(qstring_of(literals::timer(2)));
  clock_timer_.set_handler([this] { on_clock_tick(); });
}

QLineEdit* MainWindow::line_box(EditBox box) const { return line_boxes_[static_cast<std::size_t>(box)]; }

Text MainWindow::box_text(EditBox box) const {
  if (box != EditBox::log) return text_of(line_box(box)->text());
  QString text = log_box_->toPlainText();
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text_of(text);
}

void MainWindow::set_box_text(EditBox box, std::string_view text) {
  if (box == EditBox::log) {
    log_box_->clear();
    append_box_text(box, text);
    return;
  }
  line_box(box)->setText(qstring_of(text));
  line_box(box)->setCursorPosition(0);  // a long cookie shows from its start
}

void MainWindow::append_box_text(EditBox box, std::string_view text) {
  if (box != EditBox::log) {
    line_box(box)->setText(line_box(box)->text() + qstring_of(text));
    return;
  }
  // CR LF ends a line of the log; Qt's documents break lines at LF.
  QString q = qstring_of(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  log_box_->moveCursor(QTextCursor::End);
  log_box_->insertPlainText(q);
  log_box_->moveCursor(QTextCursor::End);
  log_box_->ensureCursorVisible();
}

void MainWindow::add_list_item(TimeList list, std::string_view text) {
  time_lists_[static_cast<std::size_t>(list)]->addItem(qstring_of(text));
}

void MainWindow::select_list_item(TimeList list, int index) {
  time_lists_[static_cast<std::size_t>(list)]->setCurrentIndex(index);
}

Text MainWindow::list_text(TimeList list) const {
  return text_of(time_lists_[static_cast<std::size_t>(list)]->currentText());
}

Text MainWindow::part_text(int part) const { return text_of(status_parts_[static_cast<std::size_t>(part)]->text()); }

void MainWindow::set_part_text(int part, std::string_view text) {
  status_parts_[static_cast<std::size_t>(part)]->setText(qstring_of(text));
}

void MainWindow::start_timer(WindowTimer timer) {
  // Both are one-second timers held to the middle of the wall-clock second.
  (timer == WindowTimer::trigger ? trigger_timer_ : clock_timer_).start();
}

void MainWindow::close_window() {
  close();
  // A window that was hidden when it closes no longer counts as the last
  // window closing, so the program is ended here as that close would have
  // ended it (the program's one window).
  if (QGuiApplication::quitOnLastWindowClosed()) QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (may_close_now()) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  hide();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  on_shown();
  if (!centred_ && !event->spontaneous()) {
    centred_ = true;
    centre_on_screen();
  }
}

void MainWindow::centre_on_screen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame's size once the window system has framed the window, the
  // 348 x 257 it was laid out for until then.
  QSize outer = frameGeometry().size();
  if (outer == size()) outer = QSize(kOuterWidth, kOuterHeight);
  const QRect area = screen->availableGeometry();
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

}  // namespace ck
