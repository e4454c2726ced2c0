#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <memory>

struct UCollator;
struct UStringSearch;

namespace kesto {

// The order of names as a file browser shows them in `locale`: letter case ignored, accents
// counted, runs of digits compared by their value.
class LocalizedOrder {
  public:
    explicit LocalizedOrder(const QLocale& locale = QLocale());
    ~LocalizedOrder();

    // Returns: a negative number, 0 or a positive number as `left` sorts before, together with
    // or after `right`.
    int compare(QStringView left, QStringView right) const;

  private:
    std::unique_ptr<UCollator, void (*)(UCollator*)> collator_;
};

// A search for `query` inside texts, as `locale` reads them: letter case ignored, accents
// counted, canonically equivalent forms alike.
class LocalizedSearch {
  public:
    // `query` must not be empty.
    LocalizedSearch(const QString& query, const QLocale& locale = QLocale());
    ~LocalizedSearch();

    bool isFoundIn(const QString& text) const;

  private:
    QString query_;
    std::unique_ptr<UCollator, void (*)(UCollator*)> collator_;
    std::unique_ptr<UStringSearch, void (*)(UStringSearch*)> search_;
};

}  // namespace kesto
