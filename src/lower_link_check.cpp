// Linked with every object of the lower five libraries and nothing above them (see
// src/CMakeLists.txt): it builds only while none of them calls up.
int main() {
    return 0;
}
