#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "services/closed_set.h"

namespace kesto {

// The sections of the main view's sidebar, in the order of its rows.
enum class Section { wallet, moveIn, withdraw, receive, addressBook, settings };

// Every fact of one section.
struct SectionFacts {
    QStringView rawValue;  // the stored name
    QStringView title;     // the sidebar row's text, and the window's title while it is shown
    QStringView symbol;    // the freedesktop icon of the sidebar row
};

// The sections' one table: a section added to the enumeration doesn't compile until it has its
// row here, and then has its row in the sidebar.
constexpr SectionFacts facts(Section section) {
    switch (section) {
        case Section::wallet:
            return {u"wallet", u"Wallet", u"user-home-symbolic"};
        case Section::moveIn:
            return {u"moveIn", u"Move to KESTO", u"go-bottom-symbolic"};
        case Section::withdraw:
            return {u"withdraw", u"Withdraw to Litecoin", u"go-top-symbolic"};
        case Section::receive:
            return {u"receive", u"Receive", u"view-grid-symbolic"};
        case Section::addressBook:
            return {u"addressBook", u"Address Book", u"x-office-address-book-symbolic"};
        case Section::settings:
            return {u"settings", u"Settings", u"emblem-system-symbolic"};
    }
    return {};
}

// Whether `section` is one of the enumeration's: true of exactly those with a row.
constexpr bool isSection(Section section) {
    return !facts(section).rawValue.isEmpty();
}

// Every section once, in the order of the sidebar's rows.
inline constexpr auto allSections = everyMember<Section, isSection>();

// The section's stored name: "wallet", "moveIn", "withdraw", "receive", "addressBook",
// "settings".
QString rawValue(Section section);

// The sidebar row's text, which is also the window's title while the section is shown.
QString title(Section section);

// The freedesktop icon of the sidebar row.
QString symbol(Section section);

// The section whose raw value is exactly `text` (case counts), or nothing.
std::optional<Section> sectionFromRawValue(QStringView text);

}  // namespace kesto
