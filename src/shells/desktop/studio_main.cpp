// corvane-studio: the desktop program.
#include "shells/desktop/shell.h"

int main() { return corvane::desktop::run(); }
