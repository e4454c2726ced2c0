#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kesto {

// The sections of the main view's sidebar, in the order of its rows.
enum class Section { wallet, moveIn, withdraw, receive, addressBook, settings };

inline constexpr std::array<Section, 6> allSections{Section::wallet,      Section::moveIn,
                                                    Section::withdraw,    Section::receive,
                                                    Section::addressBook, Section::settings};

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
