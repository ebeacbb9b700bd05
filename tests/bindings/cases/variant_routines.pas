program p;
var a, v: Variant;

function CastText: Integer;
begin
  Result := VARASTYPE('x', 3);
end;

function HighBoundOfDimTwo: Integer;
begin
  Result := VARARRAYHIGHBOUND(VARARRAYOF(5), 2);
end;

function LowBoundOfNumber: Integer;
begin
  Result := VARARRAYLOWBOUND(5, 1);
end;

begin
  OutType(VARTYPE(pi));
  OutType(VARTYPE(Length('x')));
  Out(VARTYPE(IORESULT));
  Out(VARTYPE('x'));
  Out(VARTYPE(v));
  OutType(VARASTYPE('12', 3));
  OutType(VARASTYPE(12, 256));
  Try('CastText');
  a := VARARRAYOF(5);
  Out(VARTYPE(a));
  OutType(VARARRAYDIMCOUNT(a));
  OutType(VARARRAYLOWBOUND(a, 1));
  OutType(VARARRAYHIGHBOUND(a, 1));
  Out(a);
  Out(VARARRAYDIMCOUNT(5));
  Try('HighBoundOfDimTwo');
  Try('LowBoundOfNumber');
  Out(VARISARRAY(a));
  Out(VARISARRAY(5));
  Out(VARISEMPTY(VARARRAYREF(1)));
  Out(VARISEMPTY(v));
  v := 3;
  Out(VARISEMPTY(v));
  VARCLEAR(v);
  OutType(v);
  Out(VARISNULL(v));
  OutType(VARTOSTR(v));
  OutType(VARTOSTR(12));
  OutType(VARFROMDATETIME(2));
  OutType(VARTODATETIME(2.5) * 2);
  Out(VARTYPE(VARTODATETIME(2.5)));
end.
