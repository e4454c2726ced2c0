#include "services/tls_trust.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "services/user_error.h"

namespace kesto {

void trustExtraCertificateAuthorities() {
    const QString path = qEnvironmentVariable(extraCaFileVariable);
    if (path.isEmpty()) return;

    QFile file(path);
    const QList<QSslCertificate> extra = file.open(QIODevice::ReadOnly)
                                             ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
                                             : QList<QSslCertificate>();
    if (extra.isEmpty()) {
        throw UserError(
            QStringLiteral("The certificate authorities in “%1” can't be read.").arg(path));
    }

    // The default list is empty and stands for the system's authorities: adding to it alone
    // would drop them.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

}  // namespace kesto
