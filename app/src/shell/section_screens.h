#pragma once

#include "shell/section.h"

class QWidget;

namespace kesto {

class AppModel;

// The screen of `section`, new, with its initial form state, as a child of `parent`.
QWidget* makeSectionScreen(Section section, AppModel& model, QWidget* parent);

// The chain status shown below the sidebar's rows, as a child of `parent`.
QWidget* makeChainStatus(AppModel& model, QWidget* parent);

}  // namespace kesto
