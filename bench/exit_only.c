/* The floor of starting a process: a statically linked program that only exits. */
int main(void) { return 0; }
