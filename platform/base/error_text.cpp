#include "platform/base/error_text.hpp"

#include <cerrno>
#include <cstring>

namespace base {

std::string errorText(int error) {
  switch (error) {
    case EPERM: return "la operación no está permitida";
    case ENOENT: return "no existe el archivo o la carpeta";
    case EINTR: return "una señal interrumpió la operación";
    case EIO: return "error de lectura o escritura en el disco o el dispositivo";
    case ENXIO: return "no existe el dispositivo o la dirección";
    case EBADF: return "el descriptor de archivo no es válido";
    case EAGAIN: return "el recurso no está disponible por ahora";
    case ENOMEM: return "no queda memoria suficiente";
    case EACCES: return "permiso denegado";
    case EBUSY: return "el dispositivo o el recurso está ocupado";
    case EEXIST: return "el archivo ya existe";
    case EXDEV: return "no se puede enlazar entre dispositivos distintos";
    case ENODEV: return "no existe el dispositivo";
    case ENOTDIR: return "una parte de la ruta no es una carpeta";
    case EISDIR: return "es una carpeta";
    case EINVAL: return "argumento no válido";
    case ENFILE: return "el sistema tiene abiertos demasiados archivos";
    case EMFILE: return "el programa tiene abiertos demasiados archivos";
    case ETXTBSY: return "el archivo es un programa en ejecución";
    case EFBIG: return "el archivo es demasiado grande";
    case ENOSPC: return "no queda espacio en el disco";
    case EROFS: return "el sistema de archivos es de solo lectura";
    case EMLINK: return "demasiados enlaces";
    case ENAMETOOLONG: return "el nombre es más largo de lo que admite el sistema";
    case ENOLCK: return "no quedan bloqueos disponibles";
    case ENOSYS: return "el sistema no tiene esa función";
    case ENOTEMPTY: return "la carpeta no está vacía";
    case ELOOP: return "demasiados enlaces simbólicos seguidos (un ciclo de enlaces)";
    case EOVERFLOW: return "un valor es demasiado grande para el sistema";
    case EOPNOTSUPP: return "la operación no se admite";
    case ESTALE: return "el archivo de red ya no es válido";
    case EDQUOT: return "se superó la cuota de disco";
    case ENOMEDIUM: return "no hay ningún medio en la unidad";
    case EMEDIUMTYPE: return "el tipo de medio no es el correcto";
    case EREMOTEIO: return "error de lectura o escritura en el equipo remoto";
    case EUCLEAN: return "el sistema de archivos está dañado y necesita revisión";
    case ENOTCONN: return "no hay conexión";
    case ECONNREFUSED: return "se rechazó la conexión";
    case ECONNRESET: return "el otro extremo cortó la conexión";
    case ECONNABORTED: return "se interrumpió la conexión";
    case ETIMEDOUT: return "se agotó el tiempo de espera de la conexión";
    case EHOSTDOWN: return "el equipo remoto no está en marcha";
    case EHOSTUNREACH: return "no se llega al equipo remoto";
    case ENETDOWN: return "la red no funciona";
    case ENETUNREACH: return "no se llega a la red";
    case ENOLINK: return "se cortó el enlace con el equipo remoto";
    case ECOMM: return "error de comunicación con el equipo remoto";
    case EDEADLK: return "se evitó un bloqueo mutuo";
    case ECANCELED: return "la operación se canceló";
    case EILSEQ: return "una secuencia de bytes no es válida";
    case EKEYEXPIRED: return "la clave de acceso caducó";
    case EKEYREVOKED: return "la clave de acceso fue revocada";
    case ENOKEY: return "falta la clave de acceso";
    default: break;
  }
  const char* name = ::strerrorname_np(error);
  return std::string("error del sistema ") + (name ? name : "desconocido") + " (número " + std::to_string(error) + ")";
}

}  // namespace base
