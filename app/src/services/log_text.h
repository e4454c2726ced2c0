#pragma once

#include <QString>
#include <QStringView>

#include <exception>

namespace kesto {

// `text` fit for a debug log: every word shaped like an address or a key in Base58 (25 to 112
// characters) or bech32 becomes "<address>". A failure's sentence may quote a server's reply,
// which may name the wallet's address; the logs never do. Hex words (transaction ids) stay.
QString loggable(QStringView text);

// What `failure` says, made loggable: a UserError's message, another failure's what(), or that
// its type is unknown.
QString loggableFailure(std::exception_ptr failure);

}  // namespace kesto
