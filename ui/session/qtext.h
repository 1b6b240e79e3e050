// Texts between the document (single-byte characters, taken as Latin-1) and Qt.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <string>
#include <vector>

namespace vessik::ui {

inline QString fromBytes(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Only for texts that hold single-byte characters (see SingleByteValidator).
inline std::string toBytes(const QString& s) {
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

inline QStringList fromRows(const std::vector<std::string>& rows) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& r : rows) out.append(fromBytes(r));
    return out;
}

// The user's decimal separator, for co-ordinate texts.
inline char localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? static_cast<char>(point.at(0).unicode()) : '.';
}

// Refuses characters that a single byte of the mission file cannot hold, so
// that what a box shows is exactly what is stored.
class SingleByteValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c.unicode() == 0 || c.unicode() > 0xff) return Invalid;
        return Acceptable;
    }
};

}  // namespace vessik::ui
