/*
 * Builds a fixed column of labels in the constructor: a title with the full count, then an entry
 * per skipped descriptor up to shownLimit, then a line counting the rest. An entry is a reason
 * with its descriptor below it. The widget keeps no copy of the list, so a changed list needs a
 * new widget.
 */
#include "shell/skipped_descriptor_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/middle_elided_label.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/word_wrap_label.h"
#include "shell/shell_messages.h"

namespace kesto {

SkippedDescriptorList::SkippedDescriptorList(const std::vector<SkippedDescriptor>& skipped,
                                             QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* title = new WordWrapLabel(shell_message::notSearched(skipped.size()), this);
    title->setObjectName(QStringLiteral("skippedTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont medium = styledFont(TextStyle::callout, font());
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    layout->addWidget(title);

    const QFont callout = styledFont(TextStyle::callout, font());
    QFont descriptorFont = Palette::mono();
    const QFont caption = styledFont(TextStyle::caption, font());
    // A font sized in pixels reports a point size of -1, which can't be set, so the mono font then
    // keeps its own size.
    if (caption.pointSizeF() > 0) descriptorFont.setPointSizeF(caption.pointSizeF());
    for (std::size_t i = 0; i < skipped.size() && i < shownLimit; ++i) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(0);
        auto* reason = new WordWrapLabel(skipped[i].reason, this);
        reason->setObjectName(QStringLiteral("skippedReason"));
        // Plain text shows the reason literally, where Qt's automatic format could take angle
        // brackets for markup.
        reason->setTextFormat(Qt::PlainText);
        reason->setFont(callout);
        entry->addWidget(reason);
        if (!skipped[i].descriptor.isEmpty()) {
            auto* descriptor = new MiddleElidedLabel(this);
            descriptor->setObjectName(QStringLiteral("skippedDescriptor"));
            descriptor->setFont(descriptorFont);
            descriptor->setFullText(skipped[i].descriptor);
            PaletteTint::apply(*descriptor, QPalette::WindowText, Palette::secondaryInk);
            entry->addWidget(descriptor);
        }
        layout->addLayout(entry);
    }
    // Nine skipped descriptors give six entries and a line for the other three; exactly six give
    // no line.
    if (skipped.size() > shownLimit) {
        auto* more = new QLabel(shell_message::moreNotSearched(skipped.size() - shownLimit), this);
        more->setObjectName(QStringLiteral("skippedMore"));
        more->setFont(caption);
        PaletteTint::apply(*more, QPalette::WindowText, Palette::secondaryInk);
        layout->addWidget(more);
    }
}

}  // namespace kesto
