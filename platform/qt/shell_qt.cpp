// The shell services shown with Qt: a Qt file dialog run modally while the layer's messages
// keep flowing, WAV files through Qt Multimedia (a machine without audio output plays
// nothing and reports nothing), and a help window showing the program's HTML help.
#include "qt/shell_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTextBrowser>
#include <QUrl>
#include <memory>

#include "platform/dos_paths.h"
#include "qt/presenter.h"
#include "qt/text.h"
#include "shell/shell_backend.h"

namespace platform::qt {
namespace {

// "*.exe;*.com" as Qt writes a name filter: "Programs (*.exe *.com)".
QString name_filter(const std::pair<std::string, std::string>& f) {
  QString patterns = from_1251(f.second);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return from_1251(f.first) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QString host_of(const std::string& dos) {
  if (dos.empty()) return {};
  ResolvedPath r = resolve_dos_path(dos);
  return r.error == 0 ? QString::fromStdString(r.host) : QString();
}

class QtShell final : public shell::Presenter {
 public:
  std::optional<std::string> open_file(const shell::OpenFileRequest& req) override {
    QWidget* owner = nullptr;
    if (View* v = qt::Presenter::instance().view(req.owner)) owner = v->widget ? v->widget->window() : nullptr;
    QFileDialog dialog(owner, from_1251(req.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode((req.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& f : req.filters) filters << name_filter(f);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      dialog.selectNameFilter(filters.value(req.filter_index));
    }
    const QString dir = host_of(req.initial_directory);
    if (!dir.isEmpty()) dialog.setDirectory(dir);
    if (!req.initial_file.empty()) dialog.selectFile(from_1251(req.initial_file));
    // The owner is disabled while the dialog runs, and the thread's messages keep flowing.
    const bool reenable = req.owner && IsWindowEnabled(req.owner);
    if (reenable) EnableWindow(req.owner, FALSE);
    bool done = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] {
      done = true;
      qt::Presenter::instance().wake();
    });
    dialog.open();
    bool quit = false;
    while (!done && !quit) {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(msg.wParam));
          quit = true;
          break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      if (!done && !quit) WaitMessage();
    }
    if (reenable && IsWindow(req.owner)) EnableWindow(req.owner, TRUE);
    if (quit || dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const std::string host = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath().toStdString();
    std::optional<std::string> dos = host_to_dos(host);
    return dos;
  }

  void play_sound(const std::string& host_path, bool loop) override {
    if (!effect_) effect_ = std::make_unique<QSoundEffect>();
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(host_path)));
    effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    effect_->play();  // asynchronous; without an audio device it stays silent
  }

  void stop_sound() override {
    if (effect_) effect_->stop();
  }

  void show_help(HWND, const std::string& help_file, const std::string& document, bool found) override {
    if (!help_) {
      help_ = std::make_unique<QTextBrowser>();
      help_->setOpenExternalLinks(false);
      help_->resize(560, 420);
    }
    help_->setWindowTitle(QStringLiteral("Help: ") + from_1251(help_file));
    if (found) {
      help_->setSearchPaths({QFileInfo(QString::fromStdString(document)).absolutePath()});
      help_->setSource(QUrl::fromLocalFile(QString::fromStdString(document)));
    } else {
      help_->setPlainText(QStringLiteral("The help document %1 cannot be found.").arg(QString::fromStdString(document)));
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
  }

  void close_help() override {
    if (help_) help_->hide();
  }

 private:
  std::unique_ptr<QSoundEffect> effect_;
  std::unique_ptr<QTextBrowser> help_;
};

}  // namespace

void install_shell_backend() {
  static QtShell* shell = new QtShell;  // lives as long as the process, as QApplication does
  shell::set_presenter(shell);
}

}  // namespace platform::qt
