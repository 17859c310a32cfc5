#include <QApplication>

#include "ui/frm_master.h"
#include "ui/master_description.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tressel::ui::TFrmMaster FrmMaster(tressel::ui::PersianMasterDescription());
  FrmMaster.show();
  return QApplication::exec();
}
