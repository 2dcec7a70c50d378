/*
 * Runs Qt's file dialog from an OpenFileSettings and keeps the chosen path. ShowOpen builds a
 * dialog for each call, ApplySettings fills it, and NameFiltersOf turns the filter text into Qt's
 * form by cutting it first at "|" and then at ";". A cancelled dialog leaves by an error, not by
 * an empty path.
 */
#include "platform/qt/QtOpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QString>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace platform {
namespace {

// The parts are views into `text`, which must outlive them. Empty parts are kept, so "a||b" gives
// three and an empty text gives one; the pairing by position relies on that.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

QString QtPatternsOf(std::string_view patterns) {
  QStringList qtPatterns;
  for (std::string_view pattern : SplitAt(patterns, ';')) {
    QString trimmed = QString::fromUtf8(pattern.data(), qsizetype(pattern.size())).trimmed();
    // To Qt "*.*" would match only names that have a dot.
    if (trimmed == QLatin1String("*.*")) trimmed = QStringLiteral("*");
    if (!trimmed.isEmpty()) qtPatterns << trimmed;
  }
  // Qt separates patterns by spaces: "*.png;*.bmp" becomes "*.png *.bmp". No pattern at all means
  // every file.
  return qtPatterns.isEmpty() ? QStringLiteral("*") : qtPatterns.join(QLatin1Char(' '));
}

// Qt reads an entry's patterns from the parentheses at its end, so they are written there;
// a description that already ends in its own pattern in parentheses keeps only the one.
QString NameFilterOf(std::string_view description, std::string_view patterns) {
  QString text = QString::fromUtf8(description.data(), qsizetype(description.size())).trimmed();
  const QString shown = QStringLiteral("(%1)").arg(
      QString::fromUtf8(patterns.data(), qsizetype(patterns.size())).trimmed());
  // Compared with the pattern as given, before "*.*" turns into "*": "All Files (*.*)" loses its
  // end here and becomes "All Files (*)".
  if (text.endsWith(shown)) text.chop(shown.size());
  text = text.trimmed();
  const QString qtPatterns = QStringLiteral("(%1)").arg(QtPatternsOf(patterns));
  return text.isEmpty() ? qtPatterns : text + QLatin1Char(' ') + qtPatterns;
}

}  // namespace

QStringList NameFiltersOf(std::string_view filter) {
  QStringList nameFilters;
  if (filter.empty()) return nameFilters;
  std::vector<std::string_view> parts = SplitAt(filter, '|');
  // A last description without a pattern still gets an entry, one that matches every file.
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    nameFilters << NameFilterOf(parts[i], i + 1 < parts.size() ? parts[i + 1] : "");
  }
  return nameFilters;
}

void ApplySettings(QFileDialog& dialog, const OpenFileSettings& settings) {
  dialog.setWindowTitle(QString::fromStdString(settings.dialogTitle));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((settings.flags & kOfnFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
  if (!settings.initDir.empty()) dialog.setDirectory(QString::fromStdString(settings.initDir));
  const QStringList nameFilters = NameFiltersOf(settings.filter);
  if (nameFilters.isEmpty()) return;
  dialog.setNameFilters(nameFilters);
  // With three entries, 3 selects the last, while 0 and 4 select the first.
  const bool inRange = settings.filterIndex >= 1 && settings.filterIndex <= nameFilters.size();
  dialog.selectNameFilter(nameFilters[inRange ? settings.filterIndex - 1 : 0]);
}

void QtOpenFileDialog::ShowOpen() {
  QFileDialog dialog(parent_);
  ApplySettings(dialog, settings);
  // Raise leaves the method, so FileName() keeps its former value.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    Raise(ErrorNumber::CancelSelected, "OpenFileDialog");
  }
  SetFileName(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString());
}

}  // namespace platform
