// A program that only carries a version resource, for the tests that read one back.
int main() { return 0; }
