/*
 * Creates a new widget on each call and keeps no pointer to it, so a caller that wants the same
 * screen back, form state included, has to hold on to it.
 */
#include "shell/section_screens.h"

#include <QWidget>

#include "address_book_views/address_book_view.h"
#include "screens/chain_status.h"
#include "screens/move_in_view.h"
#include "screens/receive_view.h"
#include "screens/wallet_view.h"
#include "screens/withdraw_view.h"
#include "shell/settings_view.h"

namespace kesto {

QWidget* makeSectionScreen(Section section, AppModel& model, QWidget* parent) {
    switch (section) {
        case Section::wallet:
            return new WalletView(model, parent);
        case Section::moveIn:
            return new MoveInView(model, parent);
        case Section::withdraw:
            return new WithdrawView(model, parent);
        case Section::receive:
            return new ReceiveView(model, parent);
        case Section::addressBook:
            return new AddressBookView(model, parent);
        case Section::settings:
            return new SettingsView(model, parent);
    }
    // Only a value outside the enumeration gets here, and yields an empty widget, not null.
    // Without a default case, compilers can warn of a section left out above.
    return new QWidget(parent);
}

QWidget* makeChainStatus(AppModel& model, QWidget* parent) {
    return new ChainStatus(model, parent);
}

}  // namespace kesto
