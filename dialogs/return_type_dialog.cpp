#include "dialogs/return_type_dialog.hpp"

std::string ReturnTypeDialog::run(GtkWidget*) { return {}; }
