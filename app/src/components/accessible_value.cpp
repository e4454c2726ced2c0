/*
 * Has a label's own text read out as its name, with a description beside it.
 */
#include "components/accessible_value.h"

#include <QLabel>

namespace kesto {

void exposeAsValue(QLabel& label, const QString& what) {
    label.setAccessibleName(QString());
    label.setAccessibleDescription(what);
}

}  // namespace kesto
