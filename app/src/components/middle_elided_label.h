#pragma once

#include "components/elided_label.h"

class QContextMenuEvent;

namespace kesto {

// An elided label that keeps both ends of its text (a path's folder and its file, a
// descriptor's kind and its checksum), may shrink to nothing, and copies the whole text from
// its context menu.
class MiddleElidedLabel : public ElidedLabel {
    Q_OBJECT

  public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace kesto
