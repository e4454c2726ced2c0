/*
 * Sorts and searches texts by the rules of a locale, using ICU. Both classes get their collator
 * from openCollator and fall back to Qt's case-insensitive comparison when ICU can't provide one.
 * A search is built once for a query and then run on one text after another.
 */
#include "address_book/localized_text.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

namespace kesto {
namespace {

const UChar* uchars(QStringView text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

int32_t ulength(QStringView text) {
    return static_cast<int32_t>(text.size());
}

// Secondary strength tells accents apart and letter case not; normalisation makes canonically
// equivalent texts collate alike.
UCollator* openCollator(const QLocale& locale, bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.name().toUtf8().constData(), &status);
    // A locale without rules of its own isn't a failure: ICU falls back to its root order and only
    // gives a warning.
    if (U_FAILURE(status)) return nullptr;
    ucol_setStrength(collator, UCOL_SECONDARY);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // With numbers on, "Rent 2" sorts before "Rent 10".
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &status);
    return collator;
}

}  // namespace

LocalizedOrder::LocalizedOrder(const QLocale& locale)
    : collator_(openCollator(locale, true), ucol_close) {}

LocalizedOrder::~LocalizedOrder() = default;

int LocalizedOrder::compare(QStringView left, QStringView right) const {
    // Without ICU's data the order is still case-insensitive, only not the locale's.
    if (!collator_) return left.compare(right, Qt::CaseInsensitive);
    return ucol_strcoll(collator_.get(), uchars(left), ulength(left), uchars(right),
                        ulength(right));
}

LocalizedSearch::LocalizedSearch(const QString& query, const QLocale& locale)
    : query_(query),
      collator_(openCollator(locale, false), ucol_close),
      search_(nullptr, usearch_close) {
    // The search needs a text to start with; each look-up replaces it.
    static const UChar placeholder[] = {u' '};
    if (!collator_) return;
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps pointers to the query and the collator instead of copying them. The order of the
    // members matters for this: search_ is declared last and so is closed first.
    search_.reset(usearch_openFromCollator(uchars(query_), ulength(query_), placeholder, 1,
                                           collator_.get(), nullptr, &status));
    if (U_FAILURE(status)) search_.reset();
}

LocalizedSearch::~LocalizedSearch() = default;

bool LocalizedSearch::isFoundIn(const QString& text) const {
    if (!search_) return text.contains(query_, Qt::CaseInsensitive);
    if (text.isEmpty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(search_.get(), uchars(text), ulength(text), &status);
    // The result is an offset, 0 for a match at the very start, so only USEARCH_DONE means that
    // nothing was found.
    const int32_t found = usearch_first(search_.get(), &status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

}  // namespace kesto
