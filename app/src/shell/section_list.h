#pragma once

#include <QListWidget>

#include <optional>

#include "shell/section.h"

namespace kesto {

// The sidebar's rows, one per section in order, each its title beside its icon. At most one is
// selected; the user may clear the selection.
class SectionList : public QListWidget {
    Q_OBJECT

  public:
    explicit SectionList(QWidget* parent = nullptr);

    // The selected row's section, or nothing while none is selected.
    std::optional<Section> selectedSection() const;
    void selectSection(Section section);
    // The row of `section`.
    QListWidgetItem* row(Section section) const;

    QSize minimumSizeHint() const override;

  signals:
    void selectedSectionChanged(std::optional<Section> section);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void drawIcons();
};

}  // namespace kesto
