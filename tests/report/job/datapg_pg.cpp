// The test database of the data layer, compiled once into the job frame's
// server tests, which reach it through tests/data/datapg.h.
#define QEL_DATAPG_DIR QEL_TEST_DATA "/../../data"
#include "tests/data/datapg_pg.cpp"
