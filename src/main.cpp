// The program's entry: start-up takes over from here.
#include <cstdio>

int main() {
    std::puts("Quillfray 2");
    return 0;
}
