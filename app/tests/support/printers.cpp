/*
 * Writes the application's values to a stream as readable words, through overloads that googletest
 * finds by argument-dependent lookup when an assertion fails. That lookup is why the overloads for
 * Qt's types stand outside the namespace and those for the application's enums inside it. Three
 * enums take their text from rawText; the others choose a fixed word in a switch and hand it to
 * one small helper.
 */
#include "support/printers.h"

// The quotes make an empty string show as "" and leading or trailing spaces visible. Nothing is
// escaped, so a quote or line break in the text appears as it is.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The bytes go out unchanged, with no hex form: binary content reaches the test output raw.
void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

namespace kesto {
namespace {

void printWord(const char* word, std::ostream* out) {
    *out << word;
}

}  // namespace

void PrintTo(AmountUnit unit, std::ostream* out) {
    *out << rawText(unit).toStdString();
}

void PrintTo(Network network, std::ostream* out) {
    *out << rawText(network).toStdString();
}

void PrintTo(PaymentKind kind, std::ostream* out) {
    *out << rawText(kind).toStdString();
}

// The switch has no default, so a compiler that checks enum switches can point out a new
// enumerator. A value outside the enumerators prints nothing.
void PrintTo(DepositStatus status, std::ostream* out) {
    switch (status) {
        case DepositStatus::other:
            return printWord("other", out);
        case DepositStatus::credited:
            return printWord("credited", out);
        case DepositStatus::crediting:
            return printWord("crediting", out);
        case DepositStatus::refunded:
            return printWord("refunded", out);
        case DepositStatus::held:
            return printWord("held", out);
        // This word is in snake case, unlike its enumerator, so search the output for
        // waiting_for_capacity.
        case DepositStatus::waitingForCapacity:
            return printWord("waiting_for_capacity", out);
    }
}

void PrintTo(WithdrawalStatus status, std::ostream* out) {
    switch (status) {
        case WithdrawalStatus::other:
            return printWord("other", out);
        case WithdrawalStatus::sending:
            return printWord("sending", out);
        case WithdrawalStatus::pending:
            return printWord("pending", out);
        case WithdrawalStatus::paid:
            return printWord("paid", out);
        // Kept apart from "other": the two are separate enumerators, and a failed comparison
        // between them must read differently.
        case WithdrawalStatus::unknown:
            return printWord("unknown", out);
    }
}

void PrintTo(ScanStatusWord status, std::ostream* out) {
    switch (status) {
        case ScanStatusWord::other:
            return printWord("other", out);
        case ScanStatusWord::running:
            return printWord("running", out);
        case ScanStatusWord::done:
            return printWord("done", out);
        case ScanStatusWord::failed:
            return printWord("failed", out);
    }
}

// The words repeat the enumerators' own spelling, camel case included.
void PrintTo(TransportFailure failure, std::ostream* out) {
    switch (failure) {
        case TransportFailure::connectionRefused:
            return printWord("connectionRefused", out);
        case TransportFailure::connectionFailed:
            return printWord("connectionFailed", out);
        case TransportFailure::hostNotFound:
            return printWord("hostNotFound", out);
        case TransportFailure::timedOut:
            return printWord("timedOut", out);
        case TransportFailure::handshakeFailed:
            return printWord("handshakeFailed", out);
        case TransportFailure::addressUnusable:
            return printWord("addressUnusable", out);
        case TransportFailure::tooManyRedirects:
            return printWord("tooManyRedirects", out);
        case TransportFailure::redirectedElsewhere:
            return printWord("redirectedElsewhere", out);
        case TransportFailure::closedEarly:
            return printWord("closedEarly", out);
        case TransportFailure::unreadable:
            return printWord("unreadable", out);
        case TransportFailure::tooLarge:
            return printWord("tooLarge", out);
        case TransportFailure::dropped:
            return printWord("dropped", out);
    }
}

}  // namespace kesto
