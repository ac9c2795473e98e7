// A small library for the end-to-end scenarios: short and long names, all
// versioned (the default version of each shows as NAME@@VERSION), one old
// version beside the default one, a data object and a filtered name. Only
// the dynamic table is kept (the link strips the rest), so the rows that
// Tolvane shows for it are exactly the functions listed in the scenarios.

int tve_open(const char* name, int flags) { return name && name[0] ? flags : -1; }

int tve_close(int handle) { return handle < 0 ? -1 : 0; }

const char* tve_describe_version_of_this_library(void) { return "tve 2.0"; }

long tve_compute_checksum_over_a_buffer_range(const unsigned char* data, long from, long to) {
  long sum = 0;
  for (long i = from; i < to; ++i) sum += data[i];
  return sum;
}

double tve_scale(double value, double factor) { return value * factor; }

// tve_resize in two versions: TVE_1 for old callers, TVE_2 the default.
int tve_resize_v1(int size) { return size; }
int tve_resize_v2(int size, int step) { return size + step; }
__asm__(".symver tve_resize_v1, tve_resize@TVE_1");
__asm__(".symver tve_resize_v2, tve_resize@@TVE_2");

// Dropped by Tolvane: its name starts with "pb_".
void pb_register_tve(void) {}

int tve_open_count = 0;
