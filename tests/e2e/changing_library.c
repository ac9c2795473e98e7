/* A library that changes between two builds, under functions zlib.h
   declares: TVZ_VERSION 1 has compress, TVZ_VERSION 2 has it no longer and
   defines tvz_added instead. The bodies do nothing; only the names count. */
unsigned long crc32(unsigned long crc, const unsigned char *buf, unsigned len) {
  (void)buf;
  return crc + len;
}
unsigned long adler32(unsigned long adler, const unsigned char *buf, unsigned len) {
  (void)buf;
  return adler + len;
}
const char *zlibVersion(void) { return "0"; }
#if TVZ_VERSION == 1
int compress(unsigned char *dest, unsigned long *destLen, const unsigned char *source,
             unsigned long sourceLen) {
  (void)dest, (void)destLen, (void)source, (void)sourceLen;
  return 0;
}
#else
int tvz_added(void) { return 2; }
#endif
