// The main block of QEL.
int main(int, char**) {
  return 0;
}
