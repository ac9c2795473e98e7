// Tolvane: turns a shared object into a PureBasic include file that binds
// its functions at run time. Everything starts in MainWindow::run.
#include "app/main_window.hpp"

int main(int argc, char** argv) { return MainWindow::run(argc, argv); }
