#pragma once

#include <QWidget>

#include <vector>

#include "services/core_client/wallet_core_answers.h"

namespace kesto {

// The descriptors of an opened wallet file that the wallet core could not use: how many, the
// first six with the core's reason, and how many more.
class SkippedDescriptorList : public QWidget {
    Q_OBJECT

  public:
    // The most descriptors listed one by one.
    static constexpr std::size_t shownLimit = 6;

    explicit SkippedDescriptorList(const std::vector<SkippedDescriptor>& skipped,
                                   QWidget* parent = nullptr);
};

}  // namespace kesto
