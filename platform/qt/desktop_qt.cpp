// The tray icon and desktop notifications on Qt: a QSystemTrayIcon where the desktop has a
// system tray; notifications through the session bus's freedesktop notification service, or
// the tray icon's balloon when there is no such service.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <memory>

#ifdef ULMEX_QT_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#endif

#include "platform/desktop_shell.h"
#include "qt/gdi_replay.h"
#include "qt/shell_qt.h"
#include "qt/text.h"

namespace platform::qt {
namespace {

// The layer's icon, with the count in a corner when there is one.
QIcon tray_image(HICON icon, int count) {
  QImage image = icon ? object_image(icon) : QImage();
  if (image.isNull()) {
    image = QImage(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
  }
  QPixmap pixmap = QPixmap::fromImage(image.scaled(32, 32));
  if (count > 0) {
    QPainter painter(&pixmap);
    painter.setBrush(Qt::red);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(14, 14, 18, 18));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(count > 99 ? 8 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(14, 14, 18, 18), Qt::AlignCenter, count > 999 ? QStringLiteral("+") : QString::number(count));
  }
  return QIcon(pixmap);
}

class QtDesktop final : public desktop::Presenter {
 public:
  bool show_tray_icon(const desktop::TrayIcon& tray) override {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    if (!tray_) {
      tray_ = std::make_unique<QSystemTrayIcon>();
      menu_ = std::make_unique<QMenu>();
      tray_->setContextMenu(menu_.get());
      QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && owner_ && activate_command_)
          PostMessage(owner_, WM_COMMAND, activate_command_, 0);
      });
    }
    owner_ = tray.owner;
    activate_command_ = tray.activate_command;
    menu_->clear();
    for (const desktop::TrayMenuItem& item : tray.menu) {
      if (item.command == 0) {
        menu_->addSeparator();
        continue;
      }
      QAction* action = menu_->addAction(strip_mnemonics(from_1251(item.text)));
      const HWND owner = tray.owner;
      const UINT command = item.command;
      QObject::connect(action, &QAction::triggered, [owner, command] { PostMessage(owner, WM_COMMAND, command, 0); });
    }
    tray_->setIcon(tray_image(tray.icon, tray.count));
    tray_->setToolTip(from_1251(tray.tooltip));
    tray_->show();
    return true;
  }

  void remove_tray_icon() override {
    tray_.reset();
    menu_.reset();
    owner_ = 0;
  }

  bool notify(const std::string& title, const std::string& body) override {
#ifdef ULMEX_QT_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // Many desktops start their notification service on the first call (D-Bus activation):
    // one that is not running yet but can be started counts.
    if (bus.isConnected() && bus.interface() &&
        (bus.interface()->isServiceRegistered(service) ||
         bus.interface()->activatableServiceNames().value().contains(service))) {
      QDBusMessage call = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
      call << QStringLiteral("Vantrel") << 0u << QStringLiteral("mail-unread") << from_1251(title) << from_1251(body)
           << QStringList() << QVariantMap() << -1;
      if (bus.send(call)) return true;
    }
#endif
    if (tray_ && tray_->isVisible() && QSystemTrayIcon::supportsMessages()) {
      tray_->showMessage(from_1251(title), from_1251(body));
      return true;
    }
    return false;
  }

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<QMenu> menu_;
  HWND owner_ = 0;
  UINT activate_command_ = 0;
};

}  // namespace

void install_desktop_backend() {
  static QtDesktop* desktop = new QtDesktop;  // lives as long as the process, as QApplication does
  desktop::set_presenter(desktop);
}

}  // namespace platform::qt
