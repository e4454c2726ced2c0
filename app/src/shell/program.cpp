#include "shell/program.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPromise>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <utility>

#include "address_book/address_book.h"
#include "components/app_style.h"
#include "components/icon_theme.h"
#include "components/images.h"
#include "model/stored_settings.h"
#include "services/atomic_file.h"
#include "services/bridge/network_access.h"
#include "services/bridge/tls_trust.h"
#include "services/vault/key_vault.h"
#include "shell/shell_messages.h"

namespace kesto {
namespace {

// The longest the trust's reading and the requests wait for the first paint, for a window that
// is never made or never exposed.
constexpr std::chrono::seconds firstPaintWait(2);

// Finished at the first paint of the program's window.
QPromise<void>& firstPaint() {
    static QPromise<void> painted;
    return painted;
}

void markPainted() {
    if (!firstPaint().future().isFinished()) firstPaint().finish();
}

// Calls `painted` once, from the event loop, after the first paint of `window`.
class FirstPaintWatch final : public QObject {
  public:
    FirstPaintWatch(QWidget& window, std::function<void()> painted)
        : QObject(&window), painted_(std::move(painted)) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // After the paint of the whole window, which this event begins.
        if (event->type() == QEvent::Paint && painted_) {
            QTimer::singleShot(0, this, std::exchange(painted_, {}));
        }
        return false;
    }

  private:
    std::function<void()> painted_;
};

}  // namespace

void makeProcessUndumpable() {
    // Fails only for a value other than 0 or 1.
    ::prctl(PR_SET_DUMPABLE, 0);
}

std::jthread readFontConfiguration() {
    // Qt's font database then finds the configuration loaded: FcInit only loads it once.
    return std::jthread([] { FcInit(); });
}

void setUpApplication() {
    QApplication::setOrganizationName(QStringLiteral("kesto-wallet"));
    // No display name: the platform would append it to every window title, and the window's
    // title is its section's alone.
    QApplication::setApplicationName(QStringLiteral("kesto-wallet"));
    // The name of the installed desktop entry, by which a Wayland compositor finds the icon.
    QApplication::setDesktopFileName(QStringLiteral("org.kesto.Wallet"));
    useIconTheme();
    useAppStyle();

    // Read on a worker once the window has painted, and the requests sent then, so that the
    // window comes first: both would take the main thread and the cores from it. Without the
    // extra authorities only the system's are trusted, which is safe; the user is told why the
    // bridge may then be unreachable.
    QPromise<void>& painted = firstPaint();
    painted.start();
    // Also the window's icon: on X11 it is drawn at four sizes as the window is made, and a
    // window manager takes it up whenever it is set.
    painted.future().then(QCoreApplication::instance(), [] {
        QApplication::setWindowIcon(QIcon(QString(applicationIconImage)));
    });
    holdRequestsUntil(painted.future());
    QTimer::singleShot(firstPaintWait, QCoreApplication::instance(), &markPainted);
    startTrustingExtraCertificateAuthorities(
        [](const QString& refusal) {
            QMessageBox::warning(nullptr, QStringLiteral("KESTO Wallet"), refusal);
        },
        painted.future());
}

void removeLeftoverTemporaryFiles() {
    for (const QString& path :
         {openSettings()->fileName(), settingsFolder() + QStringLiteral("/QtProject.conf"),
          AddressBook::fileURL(), walletKeyURL(), enclaveKeyURL()}) {
        removeInterruptedWrites(path);
    }
}

int tellAlreadyOpen() {
    QMessageBox::information(nullptr, QStringLiteral("KESTO Wallet"), shell_message::alreadyOpen());
    return 1;
}

Program::Program() : window_(model_) {
    prompt_.emplace(&window_);
    model_.setVault(*prompt_);
}

int Program::run() {
    new FirstPaintWatch(window_, &markPainted);
    window_.show();
    const int status = QApplication::exec();
    // Left for the process's exit, a suspended loop or pass would never end, and the
    // connections would meet a TLS backend that is already gone.
    model_.endBackgroundWork();
    forgetConnections();
    return status;
}

}  // namespace kesto
