#include "shell/program.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <sys/prctl.h>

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

void makeProcessUndumpable() {
    // Fails only for a value other than 0 or 1.
    ::prctl(PR_SET_DUMPABLE, 0);
}

void setUpApplication() {
    QApplication::setOrganizationName(QStringLiteral("kesto-wallet"));
    // No display name: the platform would append it to every window title, and the window's
    // title is its section's alone.
    QApplication::setApplicationName(QStringLiteral("kesto-wallet"));
    // The name of the installed desktop entry, by which a Wayland compositor finds the icon.
    QApplication::setDesktopFileName(QStringLiteral("org.kesto.Wallet"));
    QApplication::setWindowIcon(QIcon(QString(applicationIconImage)));
    useIconTheme();
    useAppStyle();

    // Read on a worker, so that the window comes first. Without the extra authorities only the
    // system's are trusted, which is safe; the user is told why the bridge may then be
    // unreachable.
    startTrustingExtraCertificateAuthorities([](const QString& refusal) {
        QMessageBox::warning(nullptr, QStringLiteral("KESTO Wallet"), refusal);
    });
}

void removeLeftoverTemporaryFiles() {
    for (const QString& path :
         {openSettings()->fileName(), AddressBook::fileURL(), walletKeyURL(), enclaveKeyURL()}) {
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
    window_.show();
    const int status = QApplication::exec();
    // Left for the process's exit, a suspended loop or pass would never end, and the
    // connections would meet a TLS backend that is already gone.
    model_.endBackgroundWork();
    forgetConnections();
    return status;
}

}  // namespace kesto
