// Process entry of the student client. The window and its web view come with
// the platform backend; until then the shell says so and exits.
#include <cstdio>

int main() {
  std::fputs(
      "Moravine Student: the native shell is built, but it cannot open its window yet.\n"
      "Not there yet: the GTK/WebKit window, the packed front end, the shell commands.\n"
      "The web front end is built into dist/ and can be tried with `npm run dev`.\n",
      stdout);
  return 0;
}
