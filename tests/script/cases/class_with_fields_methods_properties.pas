program p;
type
  TCounter = class
  private
    FCount: Integer;
    FName: String;
    procedure SetName(Value: String);
  public
    procedure Inc;
    function Twice: Integer;
    property Count: Integer read FCount write FCount;
    property Name: String read FName write SetName;
  end;

procedure TCounter.SetName(Value: String);
begin
  FName := 'Mr. ' + Value;
end;

procedure TCounter.Inc;
begin
  FCount := FCount + 1;
end;

function TCounter.Twice: Integer;
begin
  Result := Count * 2;
end;

var c, d: TCounter;
begin
  c := New('TCounter');
  d := New('TCounter');
  c.Count := 10;
  c.Inc;
  c.Inc;
  d.Inc;
  c.Name := 'Smith';
  Print(c.Count);
  Print(d.Count);
  Print(c.Twice);
  Print(c.Name);
  Print(d.Name);
  Free(c);
  Free(d);
end.
