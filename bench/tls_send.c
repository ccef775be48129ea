/* One report over mutual TLS, done the least costly way with GnuTLS linked in: connect, the
 * handshake (the server checked by CA and name, a client certificate and key from PEM files),
 * the framed report, the close. The floor that bench/batch_tls.sh compares a TLS report with.
 *
 *   tls_send CA_PEM CERT_PEM KEY_PEM SERVER_NAME PORT REPORT_FILE      (to 127.0.0.1)
 */
#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int Fail(const char* what, int code) {
  fprintf(stderr, "%s: %s\n", what, code < 0 ? gnutls_strerror(code) : "failed");
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: tls_send CA CERT KEY SERVER_NAME PORT REPORT_FILE\n");
    return 2;
  }
  char report[4096];
  FILE* file = fopen(argv[6], "rb");
  if (file == NULL) return Fail(argv[6], 0);
  const size_t length = fread(report, 1, sizeof report, file);
  fclose(file);

  gnutls_certificate_credentials_t credentials;
  gnutls_certificate_allocate_credentials(&credentials);
  int code = gnutls_certificate_set_x509_trust_file(credentials, argv[1], GNUTLS_X509_FMT_PEM);
  if (code <= 0) return Fail("CA", code);
  code = gnutls_certificate_set_x509_key_file(credentials, argv[2], argv[3], GNUTLS_X509_FMT_PEM);
  if (code < 0) return Fail("certificate", code);

  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in server = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(argv[5]))};
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, (struct sockaddr*)&server, sizeof server) != 0) return Fail("connect", 0);

  gnutls_session_t session;
  gnutls_init(&session, GNUTLS_CLIENT);
  gnutls_set_default_priority(session);
  gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
  gnutls_server_name_set(session, GNUTLS_NAME_DNS, argv[4], strlen(argv[4]));
  gnutls_session_set_verify_cert(session, argv[4], 0);
  gnutls_transport_set_int(session, fd);
  do {
    code = gnutls_handshake(session);
  } while (code < 0 && gnutls_error_is_fatal(code) == 0);
  if (code < 0) return Fail("handshake", code);
  for (size_t sent = 0; sent < length;) {
    const ssize_t got = gnutls_record_send(session, report + sent, length - sent);
    if (got < 0) return Fail("send", (int)got);
    sent += (size_t)got;
  }
  gnutls_bye(session, GNUTLS_SHUT_WR);
  close(fd);
  gnutls_deinit(session);
  gnutls_certificate_free_credentials(credentials);
  return 0;
}
