#include "shell/section.h"

namespace kesto {

QString rawValue(Section section) {
    switch (section) {
        case Section::wallet:
            return QStringLiteral("wallet");
        case Section::moveIn:
            return QStringLiteral("moveIn");
        case Section::withdraw:
            return QStringLiteral("withdraw");
        case Section::receive:
            return QStringLiteral("receive");
        case Section::addressBook:
            return QStringLiteral("addressBook");
        case Section::settings:
            return QStringLiteral("settings");
    }
    return {};
}

QString title(Section section) {
    switch (section) {
        case Section::wallet:
            return QStringLiteral("Wallet");
        case Section::moveIn:
            return QStringLiteral("Move to KESTO");
        case Section::withdraw:
            return QStringLiteral("Withdraw to Litecoin");
        case Section::receive:
            return QStringLiteral("Receive");
        case Section::addressBook:
            return QStringLiteral("Address Book");
        case Section::settings:
            return QStringLiteral("Settings");
    }
    return {};
}

QString symbol(Section section) {
    switch (section) {
        case Section::wallet:
            return QStringLiteral("user-home-symbolic");
        case Section::moveIn:
            return QStringLiteral("go-bottom-symbolic");
        case Section::withdraw:
            return QStringLiteral("go-top-symbolic");
        case Section::receive:
            return QStringLiteral("view-grid-symbolic");
        case Section::addressBook:
            return QStringLiteral("x-office-address-book-symbolic");
        case Section::settings:
            return QStringLiteral("emblem-system-symbolic");
    }
    return {};
}

std::optional<Section> sectionFromRawValue(QStringView text) {
    for (const Section section : allSections) {
        if (rawValue(section) == text) return section;
    }
    return std::nullopt;
}

}  // namespace kesto
