#include "viewmodels/common/LocaleCulture.h"

#include <QLocale>

namespace halvorn::app {

NumberCulture LocaleCulture(const QLocale& locale) {
    NumberCulture culture;
    culture.DecimalSeparator = locale.decimalPoint().toStdString();
    culture.NegativeSign = locale.negativeSign().toStdString();
    // Qt's locale data has no percent pattern: percentages keep the culture-free form "n %".
    return culture;
}

} // namespace halvorn::app
