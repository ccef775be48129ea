/* One report in one UDP datagram, the least a "Host is alive" report can cost: a socket, one
 * sendto to 127.0.0.1, the close. The floor that bench/batch_tls.sh compares a UDP report with.
 *
 *   udp_send PORT REPORT_FILE
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: udp_send PORT REPORT_FILE\n");
    return 2;
  }
  char report[2048];
  FILE* file = fopen(argv[2], "rb");
  if (file == NULL) return 1;
  const size_t length = fread(report, 1, sizeof report, file);
  fclose(file);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in server = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(argv[1]))};
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || sendto(fd, report, length, 0, (struct sockaddr*)&server, sizeof server) < 0) {
    perror("sendto");
    return 1;
  }
  close(fd);
  return 0;
}
