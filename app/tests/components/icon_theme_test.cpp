#include <gtest/gtest.h>

#include <QIcon>

#include "components/icon_theme.h"

// Which theme the icons come from, for each name the platform may give.
namespace kesto {
namespace {

TEST(IconTheme, ADesktopsThemeIsKeptAndNoDesktopsIsAdwaita) {
    const QString named = QIcon::themeName();
    const struct {
        const char* platform;
        const char* used;
    } cases[] = {{"", "Adwaita"}, {"hicolor", "Adwaita"}, {"breeze", "breeze"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        QIcon::setThemeName(QString::fromLatin1(c.platform));
        useIconTheme();
        EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(c.used));
        EXPECT_EQ(QIcon::fallbackThemeName(), QStringLiteral("Adwaita"));
    }
    QIcon::setThemeName(named);
}

}  // namespace
}  // namespace kesto
