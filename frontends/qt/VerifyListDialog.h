#pragma once
// The result of flox-gui --verify: a window with one line a drive (its verdict and why),
// the count of each verdict and what the exit code asks of the user.
#include <QtWidgets/QDialog>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/VerifyRun.h"

class QLabel;
class QTableWidget;

namespace flox::gui {

class VerifyListDialog final : public QDialog {
 public:
  VerifyListDialog(const std::vector<VerifyRow>& rows, std::int32_t exitCode, QWidget* parent = nullptr);

  QTableWidget* Table() const { return table_; }
  QLabel* Summary() const { return summary_; }

 private:
  QTableWidget* table_ = nullptr;
  QLabel* summary_ = nullptr;
};

// Shows the window until the user closes it.
void ShowVerifyList(const std::vector<VerifyRow>& rows, std::int32_t exitCode);

}  // namespace flox::gui
