#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <optional>

#include "model/app_model.h"
#include "screens/icon_theme.h"
#include "screens/images.h"
#include "screens/passphrase_prompt.h"
#include "services/tls_trust.h"
#include "services/user_error.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The settings file and the data folders are named after these.
    QApplication::setOrganizationName(QStringLiteral("kesto-wallet"));
    QApplication::setApplicationName(QStringLiteral("kesto-wallet"));
    QApplication::setApplicationDisplayName(QStringLiteral("KESTO Wallet"));
    QApplication::setDesktopFileName(QStringLiteral("kesto-wallet"));
    QApplication::setWindowIcon(QIcon(QString(kesto::applicationIconImage)));
    kesto::useIconTheme();

    // Before the model's first request. Without the extra authorities only the system's are
    // trusted, which is safe; the user is told why the bridge may then be unreachable.
    std::optional<QString> trustFailure;
    try {
        kesto::trustExtraCertificateAuthorities();
    } catch (const kesto::UserError& error) {
        trustFailure = error.message();
    }
    if (trustFailure) {
        QMessageBox::warning(nullptr, QStringLiteral("KESTO Wallet"), *trustFailure);
    }

    // The prompt outlives the model, which asks through it; the window goes first.
    std::optional<kesto::PassphrasePrompt> prompt;
    kesto::AppModel model;
    kesto::MainWindow window(model);
    prompt.emplace(&window);
    model.setVault(*prompt);
    window.show();
    return application.exec();
}
