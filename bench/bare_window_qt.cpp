// The reference for the Qt window's figures: a window of the same size and
// controls (a group box, labels, three editable time lists filled as ours
// are, five edit boxes one of them the log, a four-part status bar, the same
// CJK font and texts) made with bare Qt Widgets calls and none of our code.
// Without arguments it prints the time of its first frame (ns since the Unix
// epoch, CLOCK_REALTIME) and quits, like app_start_probe; with --stay it
// keeps running and, like the program, writes the time into the status bar
// every second, for the idle figures.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "first_frame_qt.h"

namespace {

using ck::bench::FirstFrame;

QLabel* label(QWidget* parent, const char* utf8, int x, int y, int w, int h) {
  auto* l = new QLabel(QString::fromUtf8(utf8), parent);
  l->setGeometry(x, y, w, h);
  return l;
}

QLineEdit* edit(QWidget* parent, int x, int y, int w, int h) {
  auto* e = new QLineEdit(parent);
  e->setGeometry(x, y, w, h);
  return e;
}

QComboBox* time_list(QWidget* parent, int x, int items) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  for (int v = 0; v < items; ++v) c->addItem(QString::number(v));
  c->setGeometry(x, 10, 40, 20);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QString::fromUtf8("会员每日签到"));
  window.setFixedSize(344, 228);
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  window.setFont(font);

  auto* group = new QGroupBox(&window);
  group->setGeometry(0, -3, 344, 211);
  label(group, "设置定时时间：", 8, 8, 80, 24);
  time_list(group, 88, 24);
  time_list(group, 140, 60);
  time_list(group, 196, 60);
  label(&window, "倒计时", 241, 6, 40, 24);
  edit(&window, 280, 7, 56, 20);
  auto* log = new QPlainTextEdit(&window);
  log->setGeometry(8, 32, 328, 112);
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  label(group, "ck", 8, 152, 24, 24);
  edit(group, 29, 152, 203, 24);
  label(group, "vstk", 241, 150, 24, 24);
  edit(group, 271, 152, 65, 24);
  label(&window, "Server密钥,用于Zarvo通知签到结果", 9, 178, 191, 24);
  edit(&window, 201, 178, 136, 24);

  auto* status_bar = new QWidget(&window);
  status_bar->setGeometry(0, 208, 344, 20);
  QLabel* parts[4];
  const int widths[] = {60, 120, 110, 45};
  const char* texts[] = {"现行时间：", "", "累计签到成功天数：", ""};
  for (int i = 0, left = 0; i < 4; left += widths[i], ++i) {
    parts[i] = label(status_bar, texts[i], left, 0, widths[i], 20);
    parts[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }

  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&] {
    parts[1]->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
  });
  FirstFrame first_frame;
  if (stay) {
    clock.start(1000);
  } else {
    window.installEventFilter(&first_frame);
  }
  window.show();
  return application.exec();
}
