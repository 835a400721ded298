/*
 * Turns the numeric outcome codes of uploads, parameter sending and the packers' link into the
 * lines the window shows. Each function looks its code up in a fixed table built on the first
 * call, and a code missing from the table gives an empty string.
 */
#include "configurator/ui/UploadCodes.h"

#include <QHash>

namespace configurator::ui {

QString UploadStepText(int code) {
  // Codes 6 and 8, codes from 10 to 18, code 20, codes above 23 and negative codes have no entry,
  // so value returns an empty QString for them.
  static const QHash<int, QString> texts{
      {0, QStringLiteral("Передача данных произведена !")},
      {1, QStringLiteral("Ошибка на уровне сокета !")},
      {2, QStringLiteral("Ошибка при попытке соединения !")},
      {3, QStringLiteral("Ошибка передачи данных !")},
      {4, QStringLiteral("Ошибка приема данных !")},
      {5, QStringLiteral("Ошибка протокола !")},
      {7, QStringLiteral("Внутренняя ошибка !")},
      {9, QStringLiteral("Нет связи с устройством !")},
      {19, QStringLiteral("Ошибка ftp !")},
      {21, QStringLiteral("Ошибка ftp open error!")},
      {22, QStringLiteral("Ошибка ftp open session!")},
      {23, QStringLiteral("Ошибка ftp put file!")},
  };
  return texts.value(code);
}

QString ParametersResultText(int code, const QString& dateTime, const QString& serviceVersion,
                             const QString& ownVersion) {
  // Each text ends with a blank so that the date and time follow it after a space.
  static const QHash<int, QString> texts{
      {0, QStringLiteral("Передача параметров на сервер произведена ! ")},
      {1, QStringLiteral("Ошибка на уровне сокета ! ")},
      {2, QStringLiteral("Внутренняя ошибка ! ")},
      {3, QStringLiteral("Сервер занят ! Произведите загрузку позже. ")},
      {4, QStringLiteral("Невозможно установить связь с сервером ! ")},
      {5, QStringLiteral("Ошибка обработки команды на сервере ! ")},
  };
  // This returns early for an unknown code, so a date and time are never shown without a text
  // before them.
  if (!texts.contains(code)) return {};
  QString line = texts.value(code) + dateTime;
  // Example: with code 0 and equal versions the line is the sent text, the date and time, then the
  // service version followed by " OK!"; differing versions get the mismatch text instead.
  if (code == 0) {
    line += QStringLiteral("   ZevraSMD ver. ") + serviceVersion +
            (serviceVersion == ownVersion ? QStringLiteral(" OK!")
                                          : QStringLiteral(" версия не совпадает!"));
  }
  return line;
}

QString PackerResultText(int code) {
  static const QHash<int, QString> texts{
      {0, QStringLiteral("Передача параметров на сервер произведена !")},
      {1, QStringLiteral("Ошибка на уровне сокета !")},
      {2, QStringLiteral("Внутренняя ошибка !")},
      {3, QStringLiteral("Сервер занят ! Произведите загрузку позже.")},
      {4, QStringLiteral("Невозможно установить связь с сервером !")},
      {5, QStringLiteral("Ошибка обработки команды на сервере !")},
      {6, QStringLiteral("Ошибка чтения отчета упаковщиков !")},
      {7, QStringLiteral("Отчет упаковщиков считан !")},
      {8, QStringLiteral("Ошибка записи отчета упаковщиков !")},
      {9, QStringLiteral("Производится считывание отчета упаковщиков ...")},
  };
  return texts.value(code);
}

}  // namespace configurator::ui
