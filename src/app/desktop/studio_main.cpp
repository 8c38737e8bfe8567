// corvane-studio: the desktop program.
#include "app/desktop/shell.h"

int main() { return corvane::desktop::run(); }
