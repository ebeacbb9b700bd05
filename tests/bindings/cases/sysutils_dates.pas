program p;
var Y, M, D: Variant;
  t: Variant;

function BadDate: Integer; begin Result := StrToDate('31.02.2023'); end;
function NoLeapDay: Integer; begin Result := EncodeDate(2023, 2, 29); end;
function DecodeIntoText: Integer;
var Y, M, D: Variant;
begin
  Y := 'abc';
  DecodeDate('31.12.2023', Y, M, D);
end;
function StopHere: Integer;
begin
  Abort;
  Out('after the abort');
end;

begin
  t := Date;
  Out(VARTYPE(t));
  Out(Frac(t) = 0);
  Out(Time < 1);
  Out(VARTYPE(Time));
  Out(Now - Date < 1);
  Out(VARTYPE(Now));
  Out(StrToDate('31.12.2023') = EncodeDate(2023, 12, 31));
  OutType(StrToDate('31.12.2023'));
  Out(StrToDateTime('31.12.2023 10:30') - EncodeDate(2023, 12, 31));
  OutType(StrToTime('10:30'));
  Try('BadDate');
  OutType(DateToStr('31.12.2023'));
  Out(FormatDateTime('yyyy', '31.12.2023'));
  Out(FormatDateTime('dd.mm.yyyy hh:nn', EncodeDate(2023, 12, 31) + 0.5));
  Out(DateToStr(45291));
  DecodeDate('31.12.2023', Y, M, D);
  OutType(Y);
  OutType(M);
  OutType(D);
  Try('DecodeIntoText');
  Try('NoLeapDay');
  OutType(EncodeDate(2024, 2, 29));
  Try('StopHere');
end.
