#include "core/FormatSettings.h"

int main() {
  LoadFormatSettings();
  return 0;
}
